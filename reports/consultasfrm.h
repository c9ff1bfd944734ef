#pragma once

#include "app/data/datasource.h"
#include "app/data/memtable.h"
#include "app/shell/pantalla.h"
#include "reports/consultausuario.h"

#include <QDialog>

#include <memory>

class QFileDialog;
class QFileSystemModel;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace wexa {
class DataGrid;
}

// The values of a query's marks: one row per name, ":" + name beside the value the user types.
class Tfrmparametros : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmparametros(const QStringList &nombres, QWidget *owner = nullptr);

    // The typed values, in the order of the names (an empty value is an empty text).
    QStringList valores();

    wexa::MemTable MT;
    wexa::DataSource DataSource1;
    wexa::DataGrid *cxGrid1 = nullptr;
    QPushButton *Aceptar = nullptr;
    QPushButton *Cancelar = nullptr;
};

// "Consultas": runs the user's own query files of the query folder and sends the result to a
// spreadsheet. A file is run on a double click, after a confirmation and, when it has marks,
// the parameter dialog; any failure shows "Consulta invalida".
class TConsultasFrm : public wexa::Pantalla {
    Q_OBJECT
public:
    explicit TConsultasFrm(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    ~TConsultasFrm() override;

    // The folder whose ".sql" files the list shows.
    void cambiarCarpeta(const QString &carpeta);
    const QString &carpeta() const { return carpeta_; }
    // Runs a query file, as a double click on it does.
    void ejecutarArchivo(const QString &ruta);
    // The result of the last run (nullptr while there is none).
    wexa::MemTable *DS() const { return DS_.get(); }

    QTreeView *DirectoryListBoxEx1 = nullptr;
    QListWidget *FileListBoxEx1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    wexa::DataGrid *cxGrid1 = nullptr;
    QPushButton *cxButton1 = nullptr;
    QFileDialog *SaveDialog1 = nullptr;

private:
    QGroupBox *construirSeleccion(QWidget *padre);
    QGroupBox *construirResultados(QWidget *padre);
    void prepararGuardar();
    void vaciarResultado();
    void mostrarResultado(std::unique_ptr<wexa::MemTable> resultado);
    void exportar();

    QFileSystemModel *carpetas_ = nullptr;
    QString carpeta_;
    std::unique_ptr<wexa::MemTable> DS_;
    wexa::DataSource DataSource1;
};
