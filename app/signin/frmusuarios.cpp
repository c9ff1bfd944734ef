/*
 * Lists the users in a grid and edits one at a time in a second dialog that works on the same
 * dataset. Agregar and Modificar put qUsuarios in insert or edit state, then editarEnDialogo shows
 * TfrmUsuariosprop; accepting copies the inputs into the fields and posts them, and anything else
 * cancels. Changes are written through the server functions usuario_alta, usuario_cambio and
 * usuario_baja instead of direct table statements. A typed password goes into the dataset only as
 * a digest.
 */
#include "app/signin/frmusuarios.h"

#include "app/signin/claves.h"
#include "app/data/error.h"
#include "app/shell/dmdescargas.h"
#include "app/look/presentation.h"
#include "app/signin/relaciones.h"
#include "app/look/wexadialogs.h"
#include "app/widgets/controles.h"
#include "app/widgets/messages.h"
#include "app/forms/textossql.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The constructor looks these texts up by name, so a renamed key must change there too. The main
// query and the refresh list the same columns in the same order, so that a refreshed row fits the
// open dataset; change both together. The null cast gives the dataset a text field `clave` to
// write to without reading the stored value.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("frmusuarios"),
     .clase = QStringLiteral("Tfrmusuarios"),
     .titulo = QStringLiteral("Administracion de Usuarios"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         // The digest stays on the server: the field clave carries only a new one to store.
         {QStringLiteral("qUsuarios"),
          QStringLiteral("select userid, cast(null as varchar(200)) as clave, nombre, plantalink, privilegios, conectados,"
                         " sendmessage, nuevomensaje from usuarios order by userid")},
         {QStringLiteral("qUsuarios.insert"),
          QStringLiteral("select dbo.usuario_alta(:userid, :clave, :nombre, :privilegios)")},
         {QStringLiteral("qUsuarios.modify"),
          QStringLiteral("select dbo.usuario_cambio(:old_userid, :userid, :clave, :nombre, :privilegios)")},
         {QStringLiteral("qUsuarios.delete"), QStringLiteral("select dbo.usuario_baja(:old_userid)")},
         {QStringLiteral("qUsuarios.refresh"),
          QStringLiteral("select userid, cast(null as varchar(200)) as clave, nombre, plantalink, privilegios, conectados,"
                         " sendmessage, nuevomensaje from usuarios where userid = rtrim(:userid)")},
     }}};

} // namespace

// The base class is built before the members, so conexion() can already be used to initialise
// qUsuarios.
Tfrmusuarios::Tfrmusuarios(const wexa::EntornoPantalla &entorno, QWidget *parent)
    : wexa::Pantalla(entorno, parent), qUsuarios(&conexion()), dsUsuarios(&qUsuarios)
{
    setObjectName(QStringLiteral("frmusuarios"));
    setWindowTitle(QStringLiteral("Administracion de Usuarios"));
    resize(682, 429);

    qUsuarios.setSql(kSql[QStringLiteral("qUsuarios")]);
    // Updates and deletes address the row by its former id, so an id can be changed; a deleted
    // user takes its screen grants along. The server checks that an administrator works here.
    wexa::UpdateStatements s;
    s.insertSql = kSql[QStringLiteral("qUsuarios.insert")];
    s.modifySql = kSql[QStringLiteral("qUsuarios.modify")];
    s.deleteSql = kSql[QStringLiteral("qUsuarios.delete")];
    s.refreshSql = kSql[QStringLiteral("qUsuarios.refresh")];
    qUsuarios.setUpdateStatements(s);
    qUsuarios.open();
    qUsuarios.field(QStringLiteral("userid")).setRequired(true);

    Grid = new wexa::DataGrid(contenido());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&dsUsuarios);
    Grid->setColumns({{QStringLiteral("userid"), QStringLiteral("UserID")},
                      {QStringLiteral("nombre"), QStringLiteral("Nombre Usuario")},
                      {QStringLiteral("privilegios"), QStringLiteral("Privilegios")}});
    // Column 2 is privilegios, counted from 0 in the setColumns list above, so reordering that
    // list means changing this index. The pick list pairs the stored number with the text for it,
    // and is filled in before applyColumns runs.
    Grid->column(2).pickList = {{1, QStringLiteral("1 -  Admin")}, {2, QStringLiteral("2 - ")},
                                {3, QStringLiteral("3 - ")}, {4, QStringLiteral("4 -")}};
    Grid->applyColumns();
    // With this policy Qt builds the context menu from the grid's own actions, so adding an action
    // to the grid below is enough to put it in the menu.
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    Navegador = new wexa::DBNavigator(contenido());
    Navegador->setObjectName(QStringLiteral("Navegador"));
    Navegador->setDataSource(&dsUsuarios);
    Navegador->setDeleteQuestion(QStringLiteral("Desea Borrar el registro ?"));

    auto *agregar = new QAction(QStringLiteral("&Agregar"), Grid);
    agregar->setShortcut(QKeySequence(Qt::Key_Insert));
    auto *borrar = new QAction(QStringLiteral("Borrar"), Grid);
    borrar->setShortcut(QKeySequence(Qt::Key_Delete));
    auto *actualizar = new QAction(QStringLiteral("Actualizar"), Grid);
    Grid->addActions({agregar, borrar, actualizar});
    connect(agregar, &QAction::triggered, this, [this] { accion([this] { Agregar(); }); });
    connect(borrar, &QAction::triggered, this, [this] { accion([this] { Borrar(); }); });
    connect(actualizar, &QAction::triggered, this, [this] { accion([this] { Actualizar(); }); });
    connect(Grid->tableView(), &QTableView::doubleClicked, this, [this] { accion([this] { Modificar(); }); });

    auto *layout = new QVBoxLayout(contenido());
    layout->addWidget(Navegador);
    layout->addWidget(Grid);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), contenido());
    cerrar->setFlat(true);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(cerrar, 0, Qt::AlignHCenter);
}

// Shared second half of Agregar and Modificar. The caller must already have put qUsuarios in
// insert or edit state, because the dialog reads its starting values from the current record as it
// is built. Each way of leaving the dialog ends that state: mrOk posts, and any other result, such
// as closing the window, cancels.
void Tfrmusuarios::editarEnDialogo()
{
    TfrmUsuariosprop dlg(entorno(), qUsuarios, this);
    if (MostrarModal(&dlg) == mrOk) {
        // The dialog has closed but the object still exists, so its inputs can be read here.
        // Aplicar must come before post(), or the typed values would not be in the record.
        dlg.Aplicar();
        qUsuarios.post();
    } else {
        qUsuarios.cancel();
    }
}

void Tfrmusuarios::Agregar()
{
    qUsuarios.append();
    editarEnDialogo();
}

void Tfrmusuarios::Modificar()
{
    // Without rows there is no current record to edit, and the dialog would have nothing to show.
    if (qUsuarios.isEmpty())
        return;
    qUsuarios.edit();
    editarEnDialogo();
}

void Tfrmusuarios::Borrar()
{
    if (qUsuarios.isEmpty())
        return;
    // This path calls remove() itself instead of going through Navegador, so it asks its own
    // question. The text is the same as the one given to setDeleteQuestion; keep the two alike.
    if (MensajeDlg(QStringLiteral("Desea Borrar el registro ?"), mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
        qUsuarios.remove();
}

void Tfrmusuarios::Actualizar()
{
    qUsuarios.refresh();
}

// The dataset is held by reference and must outlive the dialog; editarEnDialogo ensures this by
// using a local dialog over its own member. The inputs are plain widgets filled once from the
// current record and not bound to it, so typing changes nothing in the dataset until Aplicar is
// called.
TfrmUsuariosprop::TfrmUsuariosprop(const wexa::EntornoPantalla &entorno, wexa::Dataset &usuarios, QWidget *parent)
    : wexa::Pantalla(entorno, parent), usuarios_(usuarios)
{
    setObjectName(QStringLiteral("frmUsuariosprop"));
    setWindowTitle(QStringLiteral("Proforma"));
    QWidget *c = contenido();
    auto *layout = new QVBoxLayout(c);
    auto *form = new QFormLayout;
    Clave = new QLineEdit(usuarios.field(QStringLiteral("userid")).asString().trimmed(), c);
    Clave->setObjectName(QStringLiteral("Clave"));
    Clave->setMaxLength(15);
    // Starts empty because the query never brings the stored password. Left empty, it means the
    // password stays as it is.
    Contrasena = new QLineEdit(c);
    Contrasena->setObjectName(QStringLiteral("Contrasena"));
    Contrasena->setEchoMode(QLineEdit::Password);
    Nombre = new QLineEdit(usuarios.field(QStringLiteral("nombre")).asString().trimmed(), c);
    Nombre->setObjectName(QStringLiteral("Nombre"));
    Nombre->setMaxLength(50);
    Tipo = new QComboBox(c);
    Tipo->setObjectName(QStringLiteral("Tipo"));
    Tipo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    const int nivel = usuarios.field(QStringLiteral("privilegios")).asInt();
    // Levels 1 to 4 map to positions 0 to 3, so level 3 selects position 2, the text "3". Any
    // other number gives -1, which leaves the box without a selection.
    Tipo->setCurrentIndex(nivel >= 1 && nivel <= 4 ? nivel - 1 : -1);
    // Ids and names are kept in upper case.
    for (QLineEdit *e : {Clave, Nombre, Contrasena})
        wexa::EnMayusculas(e);
    form->addRow(QStringLiteral("Clave:"), Clave);
    form->addRow(QStringLiteral("Contraseña"), Contrasena);
    form->addRow(QStringLiteral("Nombre:"), Nombre);
    form->addRow(QStringLiteral("Tipo:"), Tipo);
    layout->addLayout(form);
    auto *fila = new QHBoxLayout;
    auto *pantallas = new QPushButton(QStringLiteral("Pantallas."), c);
    pantallas->setObjectName(QStringLiteral("Pantallas"));
    auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), c);
    aceptar->setObjectName(QStringLiteral("OK"));
    aceptar->setDefault(true);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), c);
    cancelar->setObjectName(QStringLiteral("Cancel"));
    for (QPushButton *b : {pantallas, aceptar, cancelar}) {
        b->setFlat(true);
        fila->addWidget(b);
    }
    layout->addLayout(fila);
    // The buttons only end the dialog with a result code; editarEnDialogo compares it with mrOk
    // and does the writing.
    connect(aceptar, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(pantallas, &QPushButton::clicked, this, [this] {
        // `this->` is needed because the constructor's parameter `entorno` hides the method of
        // that name. The screen opens for the id held in the record, not for one just typed in
        // Clave, which reaches the record only through Aplicar.
        Tfrmrelaciones rel(this->entorno(), usuarios_.field(QStringLiteral("userid")).asString(), this);
        MostrarModal(&rel);
    });
}

// Copies the inputs into the current record, which must be in insert or edit state, and leaves
// posting to the caller. An id typed as " ana " is stored as "ANA".
void TfrmUsuariosprop::Aplicar()
{
    usuarios_.field(QStringLiteral("userid")).setValue(Clave->text().toUpper().trimmed());
    usuarios_.field(QStringLiteral("nombre")).setValue(Nombre->text().toUpper().trimmed());
    // Reverses the mapping used to fill the box: position 2 is stored as 3, and no selection, -1,
    // as 0.
    usuarios_.field(QStringLiteral("privilegios")).setValue(Tipo->currentIndex() + 1);
    // Only a typed password replaces the stored one, and only as its digest.
    if (!Contrasena->text().isEmpty())
        usuarios_.field(QStringLiteral("clave")).setValue(ProtegerClave(Contrasena->text()));
}
