#pragma once

// The import family's part of the document editor (imports, national purchases, fixed-asset
// imports): the defaults of a new line, the line values remembered for the next one, the
// incrementables factor of a new line, the stamps of the user and the moment, the balance of a
// saved line and the header's rates handed to the line dialog.
//
// The screen's TextosPantalla carries, besides the editor's texts, "qTotaldescargado" (the
// consumed total of :Partidakey) and the delete steps it names in its options.

#include "app/forms/editordocumento.h"

namespace wexa {

class EditorEntradas : public EditorDocumento {
    Q_OBJECT
public:
    struct Opciones {
        QString categoria;                 // of new lines: 'I', 'CN', ...
        bool recuerdaFactura = true;       // invoice number and date carried to the next line
        bool estampa = true;               // USUARIO / usuario and FECHAMODIFICACION on save
        QStringList borradoEncabezado;     // texts run before a header's delete, in order
        QStringList borradoPartida;        // texts run before a line's delete, in order
        QString textoDuplicado;            // the screen's own duplicate-number text, when it has one
        bool recuerdaFechaFactura = true;  // with the invoice number, its date too
    };

    EditorEntradas(const EntornoPantalla &entorno, const TextosPantalla &sql, const Opciones &opciones,
                   QWidget *owner = nullptr);

    const Opciones &opciones() const { return opciones_; }

protected:
    void valoresPartida(Dataset &l) override;
    void antesDeGuardarEncabezado(Dataset &ds) override;
    void antesDeGuardarPartida(Dataset &l) override;
    void alAplicarPartida(Dataset &l, UpdateKind kind) override;
    void prepararDialogo(DialogoPartida &d) override;

private:
    Opciones opciones_;
};

} // namespace wexa
