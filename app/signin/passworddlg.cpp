/*
 * Builds the sign-in window and lets it close only after the server accepts the user, or after a
 * cancel. Both buttons and Escape record the choice in tipo and call done(), which asks
 * PuedeCerrar() before handing over to QDialog; the close box comes through closeEvent() and asks
 * the same question. An accept leads to ComprobarUsuario(), which runs two queries on the
 * connection of Descargasdm, first for the salt and then for the verdict, and leaves the user,
 * level and connected flag there.
 */
#include "app/signin/passworddlg.h"

#include "app/signin/claves.h"
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/look/wexadialogs.h"
#include "app/look/wexaicons.h"
#include "app/forms/textossql.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QLabel *etiqueta(QWidget *parent, const QString &texto, int x, int y, int pixeles, bool negrita,
                 const char *color = "#102A43")
{
    auto *l = new QLabel(texto, parent);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixeles);
    f.setBold(negrita);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
    l->move(x, y);
    // No layout manages these labels, so each takes the size of its text here, once the font is
    // known.
    l->adjustSize();
    return l;
}

QLineEdit *caja(QWidget *parent, int y)
{
    auto *e = new QLineEdit(parent);
    // 32 + 496 = 528, which leaves the same 32 pixels free on the right of the 560-pixel dialog.
    e->setGeometry(32, y, 496, 34);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(16);
    e->setFont(f);
    e->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #C1C1C1; background: #FAFAFA; color: #102A43; }"));
    return e;
}

} // namespace

namespace {

// The queries are looked up by these names, so a renamed entry must change in ComprobarUsuario()
// too.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("PasswordDlg"),
     .clase = QStringLiteral("TPasswordDlg"),
     .titulo = QStringLiteral("Acceso a WEXA"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qSal"), QStringLiteral("select dbo.acceso_sal(:userid)")},
         {QStringLiteral("qAcceso"), QStringLiteral("select dbo.acceso_usuario(:userid, :prueba, :nueva)")},
     }}};

} // namespace

TPasswordDlg::TPasswordDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Acceso a WEXA"));
    setFixedSize(560, 420);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(14);
    setFont(f);

    auto *cabecera = new QLabel(this);
    cabecera->setObjectName(QStringLiteral("Cabecera"));
    cabecera->setGeometry(0, 0, 560, 96);
    cabecera->setStyleSheet(QStringLiteral("background: #005B96;"));
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("LogoWexa"));
    logo->setGeometry(28, 18, 180, 60);
    logo->setPixmap(QPixmap::fromImage(ImagenLogo(QSize(180, 60))));
    etiqueta(this, QStringLiteral("Iniciar sesión"), 32, 120, 23, true)->setObjectName(QStringLiteral("TituloAcceso"));
    etiqueta(this, QStringLiteral("Ingresa tus credenciales para continuar."), 32, 158, 14, false, "#6F707A")
        ->setObjectName(QStringLiteral("DescripcionAcceso"));
    etiqueta(this, QStringLiteral("Usuario"), 32, 190, 14, false);
    User = caja(this, 212);
    User->setObjectName(QStringLiteral("User"));
    etiqueta(this, QStringLiteral("Contraseña"), 32, 260, 14, false);
    Password = caja(this, 282);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);

    OKBtn = new QPushButton(QStringLiteral("Ingresar"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(240, 358, 140, 40);
    OKBtn->setFlat(true);
    // Enter in either box presses this button.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Its right edge, 388 + 140 = 528, lines up with that of the boxes; "Ingresar" ends at 380, 8
    // pixels before it.
    CancelBtn->setGeometry(388, 358, 140, 40);
    CancelBtn->setFlat(true);
    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::CerrarConAceptar);
    connect(CancelBtn, &QPushButton::clicked, this, &TPasswordDlg::CerrarConCancelar);
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    User->setFocus();
}

void TPasswordDlg::CerrarConAceptar()
{
    // Set before done(), since PuedeCerrar() reads it to decide whether the server must be asked.
    tipo = QStringLiteral("ok");
    done(mrOk);
}

void TPasswordDlg::CerrarConCancelar()
{
    tipo = QStringLiteral("cancel");
    done(mrCancel);
}

void TPasswordDlg::reject()
{
    // Escape cancels without a check.
    CerrarConCancelar();
}

void TPasswordDlg::closeEvent(QCloseEvent *event)
{
    // The close box checks again when the last button pressed was "Ingresar".
    if (PuedeCerrar()) {
        event->accept();
        // The base done() is called directly: this class's own would run PuedeCerrar() again and
        // query the server a second time.
        QDialog::done(tipo == QLatin1String("ok") ? mrOk : mrCancel);
    } else {
        event->ignore();
    }
}

void TPasswordDlg::done(int r)
{
    // After a failed check the call returns without closing, and the user can try again.
    if (PuedeCerrar())
        QDialog::done(r);
}

bool TPasswordDlg::PuedeCerrar()
{
    // Anything but "ok", including the empty tipo of a new dialog, closes without touching the
    // database.
    if (tipo != QLatin1String("ok"))
        return true;
    // This runs inside the dialog's event loop, which no exception may cross: a database error
    // (no table usuarios, no rights on it, a lost connection) is shown and the dialog stays open.
    try {
        return ComprobarUsuario();
    } catch (const wexa::Error &e) {
        MostrarMensaje(e.mensaje());
        return false;
    }
}

bool TPasswordDlg::ComprobarUsuario()
{
    // The server keeps the digests: it gives the salt of the user's, and compares the digest
    // worked out here with it. Every check costs one digest, whether the user exists or not.
    TDescargasdm *dm = Descargasdm;
    QSqlQuery q(dm->MSConnection1.db());
    q.prepare(kSql[QStringLiteral("qSal")]);
    q.bindValue(QStringLiteral(":userid"), User->text());
    // Selecting a function's value gives one row, so having none is treated as a failed query.
    if (!q.exec() || !q.next())
        throw wexa::Error::deSql(q.lastError());
    const QString sal = q.value(0).toString();
    q.finish();
    QString prueba;
    QString nueva;
    if (sal.isEmpty()) {
        // A password kept in clear by an older program: compared there, and replaced by its digest.
        prueba = NormalizarClave(Password->text());
        nueva = ProtegerClave(Password->text());
    } else {
        prueba = DigestoConSal(Password->text(), sal);
    }
    QSqlQuery a(dm->MSConnection1.db());
    a.prepare(kSql[QStringLiteral("qAcceso")]);
    a.bindValue(QStringLiteral(":userid"), User->text());
    a.bindValue(QStringLiteral(":prueba"), prueba);
    // With a salt there is no stored password to replace: nueva is still empty and goes as a NULL
    // of string type, not as an empty text.
    a.bindValue(QStringLiteral(":nueva"), nueva.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(nueva));
    if (!a.exec() || !a.next())
        throw wexa::Error::deSql(a.lastError());
    const QVariant nivel = a.value(0);
    a.finish();
    // Reached only when both queries ran. A database error above leaves user, level and connected
    // flag as they were, while a refusal resets the last two.
    dm->usuario = User->text();
    // A NULL level is the refusal; a number, even 0, signs the user in.
    if (nivel.isNull()) {
        MostrarMensaje(QStringLiteral("Usuario invalido"));
        dm->nivel = 0;
        dm->conectado = false;
        return false;
    }
    dm->nivel = nivel.toInt();
    dm->conectado = true;
    return true;
}
