/*
 * Prepares a company with the few catalogue rows the incoming screens need, signs a session in and
 * registers the screens, so that a test can open them by name. The handlers set here replace the
 * error and question dialogs: texts go to mensajes and preguntas, and respuesta is the answer
 * given. The free functions type, move the focus and take pictures.
 */
#include "tests/incoming/pantallas.h"

#include "app/widgets/messages.h"
#include "discharges/registro.h"
#include "incoming/registro.h"

#include <QDir>

namespace wexa::test {

void PantallaEntradas::SetUp()
{
    e = std::make_unique<Empresa>(t);
    t.exec(QStringLiteral(
        "update categorias set dias_validos = 540 where categoria = 'I';"
        "insert into agentes (clave, patente, nombre) values ('AG1', '3456', 'AGENCIA DEL NORTE');"
        "insert into proveedores (clave, nombre, proveedorkey) values ('PROV-1', 'ACEROS DE TEXAS', 1);"
        "insert into almacen (almacenkey, almacen, descripcion) values (0, 'GENERAL', 'Almacen general');"));
    e->material(QStringLiteral("MAT-1"));
    e->material(QStringLiteral("MAT-2"));
    // There is no where clause, so it must follow both inserts to reach both materials.
    t.exec(QStringLiteral("update material set fraccion = '73181599', tipomaterial = 'MATERIA PRIMA', nico = '00'"));
    wexa::setErrorHandler([this](const QString &texto) { mensajes << texto; });
    wexa::setConfirmHandler([this](const QString &texto) {
        preguntas << texto;
        return respuesta;
    });
    sesion = std::make_unique<SesionPrueba>(t);
    RegistrarPantallasEntradas();
    // The discharge histories the document screens open by name.
    RegistrarPantallasDescargas();
}

void PantallaEntradas::TearDown()
{
    // The session closes while the database and the handlers still exist; the handlers point at
    // this fixture and go next.
    sesion.reset();
    wexa::setErrorHandler({});
    wexa::setConfirmHandler({});
}

void Escribir(QLineEdit *e, const QString &texto)
{
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    e->selectAll();
    // keyClicks with no text sends nothing, so the selected text is removed with Delete.
    if (texto.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        QTest::keyClicks(e, texto);
}

void Salir(QWidget *hacia)
{
    QApplication::setActiveWindow(hacia->window());
    hacia->setFocus();
    QApplication::processEvents();
}

void Capturar(QWidget *w, const QString &nombre)
{
    const QString carpeta = qEnvironmentVariable("WEXA_CAPTURAS");
    if (carpeta.isEmpty())
        return;
    QApplication::processEvents();
    w->window()->grab().save(QDir(carpeta).filePath(nombre + QStringLiteral(".png")));
}

} // namespace wexa::test
