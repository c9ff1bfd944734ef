/*
 * Sets up two small catalogue screens by description: each constructor hands the base a title, a
 * query, a table with its key, the columns and a generator. Both then call one shared helper,
 * which hides the base's navigator and hangs its commands on the grid as actions. The actions work
 * by clicking the hidden navigator, so it has to go on existing and working although it cannot be
 * seen.
 */
#include "authority/catalogosa31.h"

#include "app/forms/consultas.h"

#include <QAction>
#include <QTableView>

using namespace wexa::catalogos;

namespace {

// The navigator's commands on the grid itself, as keys and as its context menu; the hidden
// navigator still carries them out (the delete with its question).
void editarEnLaRejilla(TfrmCatalogoDAC &f)
{
    using B = wexa::DBNavigator::Button;
    f.cxDBNavigator1->hide();
    QTableView *vista = f.cxGrid1->tableView();
    const struct {
        const char *texto;
        QKeySequence tecla;
        B boton;
    } comandos[] = {
        {"Agregar registro", QKeySequence(Qt::Key_Insert), B::Insert},
        {"Guardar registro", QKeySequence(Qt::CTRL | Qt::Key_S), B::Post},
        {"Cancelar cambios", QKeySequence(), B::Cancel},
        {"Borrar registro", QKeySequence(Qt::CTRL | Qt::Key_Delete), B::Delete},
    };
    for (const auto &c : comandos) {
        auto *a = new QAction(QString::fromUtf8(c.texto), vista);
        a->setShortcut(c.tecla);
        // The shortcut answers while the focus is in the grid or in a child of it, such as an open
        // cell editor, and stays silent elsewhere in the window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        vista->addAction(a);
        wexa::DBNavigator *navegador = f.cxDBNavigator1;
        // The command outlives this function, so it captures the button value and the navigator
        // pointer by copy; a reference to the loop's entry would dangle once the table is gone.
        const B boton = c.boton;
        std::function<void()> hacer = [navegador, boton] { navegador->click(boton); };
        // A command with a key goes through the form's plano, which gets the plain click as its
        // last argument and returns what the action will run. Cancel has an empty key and is
        // connected to the click directly.
        if (!c.tecla.isEmpty())
            hacer = f.plano().orden({.via = wexa::formas::Plano::Via::Tecla, .texto = a->text(), .control = vista,
                                     .tecla = c.tecla},
                                    hacer);
        QObject::connect(a, &QAction::triggered, &f, hacer);
    }
    // With this policy Qt builds the context menu from the view's own actions, so the menu follows
    // the order of the table above.
    vista->setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace

const wexa::TextosPantalla TfrmCatalogoDestinatariosA31::Sql{Declaracion(
    "UfrmCatalogoDestinatariosA31", "TfrmCatalogoDestinatariosA31", "Catálogo destinatarios aduaneros Anexo 31",
    "CatalogoDAC", __FILE__,
    {Texto("qMaster", "select destinatariokey, clave, descripcion from destinatario order by clave")})};

TfrmCatalogoDestinatariosA31::TfrmCatalogoDestinatariosA31(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catálogo destinatarios aduaneros Anexo 31",
                       .sql = Sql["qMaster"],
                       .tabla = "destinatario",
                       .clave = "destinatariokey",
                       .columnas = {{.campo = "destinatariokey", .clase = Clase::Entero64, .soloLectura = true,
                                     .visible = false},
                                    {.campo = "clave", .titulo = "Clave", .tamano = 5},
                                    {.campo = "descripcion", .titulo = "Descripción", .tamano = 100, .ancho = 600}},
                       .generador = {"destinatario", "destinatariokey"}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoDestinatariosA31"));
    // Needs the grid and the navigator, which exist once the base constructor has run.
    editarEnLaRejilla(*this);
}

const wexa::TextosPantalla TfrmCatalogoPeriodosA31::Sql{Declaracion(
    "ufrmCatalogoPeriodosA31", "TfrmCatalogoPeriodosA31", "Catálogo de periodos de descargo Anexo 31", "CatalogoDAC",
    __FILE__, {Texto("qMaster", "select periodokey, clave, descripcion, desde, hasta from periodo order by clave")})};

TfrmCatalogoPeriodosA31::TfrmCatalogoPeriodosA31(const wexa::EntornoPantalla &entorno, QWidget *owner)
    : TfrmCatalogoDAC(entorno,
                      {.titulo = "Catálogo de periodos de descargo Anexo 31",
                       .sql = Sql["qMaster"],
                       .tabla = "periodo",
                       .clave = "periodokey",
                       .columnas = {{.campo = "periodokey", .clase = Clase::Entero64, .soloLectura = true,
                                     .visible = false},
                                    {.campo = "clave", .titulo = "Clave", .tamano = 5},
                                    {.campo = "descripcion", .titulo = "Descripción", .tamano = 50},
                                    {.campo = "Desde", .tamano = 5},
                                    {.campo = "Hasta", .tamano = 5}},
                       .generador = {"periodo", "periodokey"}},
                      owner)
{
    setObjectName(QStringLiteral("frmCatalogoPeriodosA31"));
    editarEnLaRejilla(*this);
}
