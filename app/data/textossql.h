#pragma once

// How a screen, and a module without widgets, declares the SQL texts it runs, so that the schema
// catalogue built with the program lists, for every screen, the objects and fields those texts
// read.
//
// A screen keeps its texts in one static TextosPantalla in its own source file and takes
// them from there when it runs them:
//
//     const wexa::TextosPantalla TfrmCatMaterial::Sql{{
//         .unidad = QStringLiteral("CatMaterial"),        // the screen's key in the catalogue
//         .clase = QStringLiteral("TfrmCatMaterial"),     // the form's class name
//         .titulo = QStringLiteral("Catálogo de Materiales"),
//         .base = QStringLiteral("CatGenfrm"),            // base form whose texts it inherits
//         .archivo = QStringLiteral(__FILE__),
//         .textos = {
//             {QStringLiteral("qCatalogo"), QStringLiteral("select * from material order by clave")},
//             {QStringLiteral("qTipos"), QStringLiteral("select tipo from tipomaterial where tipo = :tipo")},
//             wexa::TextoSql::dinamico(QStringLiteral("qFiltro"), QStringLiteral("la condición la arma el filtro")),
//         },
//         .modulos = {QStringLiteral("CargaMateriales")}}};   // modules whose texts it runs
//     ...
//     qCatalogo->setSql(Sql[QStringLiteral("qCatalogo")]);
//
// A module (a load, a generation run, a batch job) that runs texts of its own on a screen's
// behalf declares them the same way in one static TextosModulo of its source file; the screens
// that call it name it in `modulos`, and the catalogue counts its objects and fields as theirs:
//
//     const wexa::TextosModulo Textos{{
//         .unidad = QStringLiteral("CargaMateriales"),
//         .archivo = QStringLiteral(__FILE__),
//         .textos = {{QStringLiteral("vaciar"), QStringLiteral("delete from cargamaterial")}}}};
//
// Every text is checked when the program is built: it is prepared on a scratch copy of the
// database design (`:name` parameters stand for NULL), so a misspelt table or column fails the
// build. A text that is put together at run time is declared with TextoSql::dinamico: it is not
// traced and the catalogue lists it for review with its reason, in Spanish as the users read it;
// the objects it is known to use may be named with it, and count as the screen's. The library
// that holds the screens is built with wexa_library(... PANTALLAS), one that holds only modules
// with wexa_library(... TEXTOS), which is all that is needed for them to reach the catalogue.
// A text that runs on the VUCEM connection is declared with TextoSql::vucem: it is traced with the
// design's vucem schema first on the search path, as that connection has the company's one.
// Base forms declare their own TextosPantalla; a screen names its base in `base`.

#include <QList>
#include <QString>
#include <QStringList>

namespace wexa {

struct TextoSql {
    QString nombre;          // the dataset or statement that runs it, e.g. "qCatalogo"
    QString sql;             // the text as the screen runs it; empty for a dynamic one
    QString motivo;          // why a dynamic text cannot be traced
    bool esDinamico = false;
    bool enVucem = false;    // runs on the VUCEM connection (MSConnection3), whose schema comes first
    QStringList objetos;     // what a dynamic text is known to use ("dbo.consulta_usuario")

    static TextoSql dinamico(const QString &nombre, const QString &motivo, const QStringList &objetos = {});
    // A text of the VUCEM data: traced against the design's vucem schema ahead of dbo.
    static TextoSql vucem(const QString &nombre, const QString &sql);
};

class TextosPantalla {
public:
    struct Datos {
        QString unidad;
        QString clase;
        QString titulo;
        QString base;
        QString archivo;
        QList<TextoSql> textos;
        QStringList modulos;     // the units of the modules it calls
    };

    explicit TextosPantalla(Datos datos);
    ~TextosPantalla();
    TextosPantalla(const TextosPantalla &) = delete;
    TextosPantalla &operator=(const TextosPantalla &) = delete;

    // The text of `nombre`; throws wexa::Error when the screen declares no such text.
    const QString &operator[](const QString &nombre) const;
    const Datos &datos() const { return datos_; }

private:
    Datos datos_;
};

class TextosModulo {
public:
    struct Datos {
        QString unidad;          // the module's key, named by the screens that call it
        QString archivo;
        QList<TextoSql> textos;
    };

    explicit TextosModulo(Datos datos);
    ~TextosModulo();
    TextosModulo(const TextosModulo &) = delete;
    TextosModulo &operator=(const TextosModulo &) = delete;

    // The text of `nombre`; throws wexa::Error when the module declares no such text.
    const QString &operator[](const QString &nombre) const;
    const Datos &datos() const { return datos_; }

private:
    Datos datos_;
};

// Every declaration of the linked program, in no particular order.
QList<const TextosPantalla *> PantallasDeclaradas();
QList<const TextosModulo *> ModulosDeclarados();

} // namespace wexa
