#pragma once

// The printed discharge history of an incoming declaration (layout "TqrHistoriaDescargas2"):
// each line of Query2 framed, followed by its discharge rows (Query1) and their totals (Query3).
// The caller gives Query2 the select of its declaration's lines (parameter :Numero_ped), opens
// it, reopens the other queries and prints.

#include "app/forms/vistainforme.h"
#include "app/printing/qrmaster.h"

namespace wexa {

class DataSource;
class TextosPantalla;

class TqrHistoriaDescargas2 : public TqrMaster {
    Q_OBJECT
public:
    explicit TqrHistoriaDescargas2(const QString &connectionName, QObject *parent = nullptr);

    static const TextosPantalla Sql;

    Dataset *Query2;
    Dataset *Query3;

    // The caller's protocol: Query2 gets `select` with :Numero_ped := numero, then every query
    // is opened in order.
    void abrir(const QString &select, const QString &numero);

private:
    DataSource *dsQuery2_;
};

// The printed history as other screens open it by name ("TqrHistoriaDescargas2"), with the
// properties Select (the select of the declaration's lines) and Numero_ped.
class VistaHistoriaDescargas2 : public VistaInforme {
    Q_OBJECT
public:
    explicit VistaHistoriaDescargas2(const EntornoPantalla &entorno, QWidget *owner = nullptr);

protected:
    void imprimir() override;
};

} // namespace wexa
