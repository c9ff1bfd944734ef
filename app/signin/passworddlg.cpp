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
    l->adjustSize();
    return l;
}

QLineEdit *caja(QWidget *parent, int y)
{
    auto *e = new QLineEdit(parent);
    e->setGeometry(32, y, 496, 34);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(16);
    e->setFont(f);
    e->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #C1C1C1; background: #FAFAFA; color: #102A43; }"));
    return e;
}

} // namespace

namespace {

const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("PasswordDlg"),
     .clase = QStringLiteral("TPasswordDlg"),
     .titulo = QStringLiteral("Acceso a WEXA"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("qUsuario"), QStringLiteral("select userid, clave, privilegios from usuarios where userid = :userid")},
         {QStringLiteral("qClave"), QStringLiteral("update usuarios set clave = :clave where userid = :userid")},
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
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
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
        QDialog::done(tipo == QLatin1String("ok") ? mrOk : mrCancel);
    } else {
        event->ignore();
    }
}

void TPasswordDlg::done(int r)
{
    if (PuedeCerrar())
        QDialog::done(r);
}

bool TPasswordDlg::PuedeCerrar()
{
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
    TDescargasdm *dm = Descargasdm;
    QSqlQuery q(dm->MSConnection1.db());
    q.prepare(kSql[QStringLiteral("qUsuario")]);
    q.bindValue(QStringLiteral(":userid"), User->text());
    if (!q.exec())
        throw wexa::Error::deSql(q.lastError());
    bool aceptado = false;
    int privilegios = 0;
    QString userid;
    QString guardada;
    if (q.next()) {
        userid = q.value(0).toString();
        guardada = q.value(1).toString();
        privilegios = q.value(2).toInt();
        const ResultadoClave r = VerificarClave(Password->text(), guardada);
        aceptado = r != ResultadoClave::Rechazada;
        if (r == ResultadoClave::AceptadaEnClaro) {
            // A password kept in clear by an older program is replaced by its digest now.
            QSqlQuery u(dm->MSConnection1.db());
            u.prepare(kSql[QStringLiteral("qClave")]);
            u.bindValue(QStringLiteral(":clave"), ProtegerClave(Password->text()));
            u.bindValue(QStringLiteral(":userid"), userid);
            if (!u.exec())
                throw wexa::Error::deSql(u.lastError());
        }
    } else {
        // A name that does not exist costs the same check, so the time does not tell.
        VerificarClave(Password->text(), QString());
    }
    q.finish();
    dm->usuario = User->text();
    if (!aceptado) {
        MostrarMensaje(QStringLiteral("Usuario invalido"));
        dm->nivel = 0;
        dm->conectado = false;
        return false;
    }
    dm->nivel = privilegios;
    dm->conectado = true;
    return true;
}
