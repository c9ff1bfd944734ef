#pragma once

// Pivot cubes of the discharge rows.

#include "app/forms/bases.h"
#include "app/forms/textossql.h"

// Every discharge row with waste or shrinkage, by declaration and material against the
// outgoing document's customs key. Its run first expands every group, and its "Expandir Todo"
// runs it again.
class TfrmInformeCBA24DesperdicosMermas : public wexa::TfrmInformeCBA24General {
    Q_OBJECT
public:
    explicit TfrmInformeCBA24DesperdicosMermas(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
    void ExpandirTodo() override;
};

// The discharge rows of the declarations of a period, or of the declarations whose number
// contains a text, by declaration and material.
class TfrmInformeCBA24DescargaImportacion : public wexa::TfrmInformeCBA24General {
    Q_OBJECT
public:
    explicit TfrmInformeCBA24DescargaImportacion(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};

// The same by outgoing document and product.
class TfrmInformeCBA24DescargaExportacion : public wexa::TfrmInformeCBA24General {
    Q_OBJECT
public:
    explicit TfrmInformeCBA24DescargaExportacion(const wexa::EntornoPantalla &entorno, QWidget *owner = nullptr);
    static const wexa::TextosPantalla Sql;
    static wexa::DescripcionInforme descripcionInforme();
};
