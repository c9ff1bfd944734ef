#pragma once

#include "app/export/asistentecarga.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTabWidget;

class ModeloGuias;
class ModeloHoja;

// "Asistente de Importacion": loads the rows of a spreadsheet into one table of the company
// database. The caller empties the table when the load replaces it, sets TableItems1.TableName,
// NoObligatorios, tabla and campokey, shows the wizard with MostrarModal and frees it.
class TAsistenteCarga : public QDialog {
    Q_OBJECT
public:
    // `empresa`: the company connection the caller works on (a screen's conexion().db()).
    TAsistenteCarga(QWidget *owner, const QSqlDatabase &empresa);
    ~TAsistenteCarga() override;

    struct {
        QString TableName;
    } TableItems1;
    QListWidget *NoObligatorios;   // hidden list of the columns never filled from the sheet
    QString tabla;
    QString campokey;

    // "Abrir Archivo" once the file is chosen: reads it and links its titles.
    void LoadFile(const QString &archivo);

    wexa::AsistenteCarga &nucleo() { return nucleo_; }
    QTableView *guias() const { return cxGrid1; }
    QSpinBox *registros() const { return cxSpinEdit1; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepararTabla();
    void elegirLibro();
    void cargar();
    void elegirColumna(int campo);
    void refrescar();

    wexa::AsistenteCarga nucleo_;
    bool mostrado_ = false;
    QPushButton *cxButton1;
    QTabWidget *cxPageControl1;
    QTableView *cxGrid1;
    QTableView *cxSpreadSheet1;
    QPlainTextEdit *Memo1;
    QSpinBox *cxSpinEdit1;
    QPushButton *cxButton2;
    ModeloGuias *guias_;
    ModeloHoja *hoja_;
};

// The error list of a refused load.
class TfrmErrorMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmErrorMsg(QWidget *owner = nullptr);
    QPlainTextEdit *Memo1;
};

// The column picker: the sheet's titled columns, one button per row.
class TMemTab2frm : public QDialog {
    Q_OBJECT
public:
    TMemTab2frm(const QList<wexa::CampoHoja> &columnas, QWidget *owner = nullptr);
    int elegida = -1;   // index into the list, -1 when none was chosen
    QTableView *tabla() const { return tabla_; }

private:
    QTableView *tabla_;
};
