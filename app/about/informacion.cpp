/*
 * Shows a small fixed-size dialog with a read-only memo and a close button, and keeps its title
 * current. The constructor writes the application title as the memo's first line; showEvent then
 * calls PonerTitulo, which puts the title of that moment in the caption and over that same line.
 * The first instance built registers itself in the global pointer, and its destructor clears it.
 */
#include "app/about/informacion.h"

#include "app/shell/version.h"
#include "app/look/wexabuttonstyle.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TInformacion *Informacion = nullptr;

TInformacion::TInformacion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Informacion"));
    setWindowTitle(QStringLiteral("Informacion"));
    setFixedSize(327, 334);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(10, 10, 10, 10);
    raiz->setSpacing(10);

    GroupBox1 = new QGroupBox(QStringLiteral("Acerca de Nosotros."), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *dentro = new QVBoxLayout(GroupBox1);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The title has to stay first in this list: PonerTitulo overwrites the first block, whatever
    // it holds.
    Memo1->setPlainText(QStringList{
        TituloAplicacion(),
        QStringLiteral("Control de Comercio Exterior IMMEX"),
        QStringLiteral("Anexo 24 / Anexo 31"),
        QString(),
        QStringLiteral("WEXA Sistemas de Comercio Exterior"),
        QStringLiteral("Todos los derechos reservados."),
    }.join(QLatin1Char('\n')));
    dentro->addWidget(Memo1);
    raiz->addWidget(GroupBox1, 1);

    btnCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
    btnCerrar->setAutoDefault(false);
    connect(btnCerrar, &QPushButton::clicked, this, [this] { CerrarFormularioDe(btnCerrar); });
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    fila->addWidget(btnCerrar);
    fila->addStretch(1);
    raiz->addLayout(fila);

    if (!Informacion)
        Informacion = this;
}

TInformacion::~TInformacion()
{
    if (Informacion == this)
        Informacion = nullptr;
}

void TInformacion::showEvent(QShowEvent *event)
{
    PonerTitulo();
    QDialog::showEvent(event);
}

void TInformacion::PonerTitulo()
{
    const QString titulo = TituloAplicacion();
    setWindowTitle(titulo);
    // With an empty memo only the caption changes.
    if (Memo1->document()->blockCount() < 1 || Memo1->document()->isEmpty())
        return;
    QTextCursor c(Memo1->document()->firstBlock());
    c.select(QTextCursor::LineUnderCursor);
    // A long title can wrap over several visible lines, so the selection is made again over the
    // whole block; one visible line would leave the rest of the old title behind. Read-only stops
    // the user's typing, not a cursor's insertText.
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(titulo);
}
