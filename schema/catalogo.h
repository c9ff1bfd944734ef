#pragma once

// The schema catalogue that the program carries (resource WEXA_ESCRITORIO_CATALOGO): every
// object of the database design with its role, kind, approved definition, canonical form read
// back from a scratch database, fields, dependencies and protection, and every screen with the
// objects and fields its SQL texts read. It is built with the program (wexa-catalogo) and only
// read here.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace wexa::esquema {

// The database roles of the catalogue and the schemas of the design they stand for.
inline const QString kPrincipal = QStringLiteral("PRINCIPAL");
inline const QString kKvx = QStringLiteral("KVX");
inline const QString kDatos = QStringLiteral("DATOS");

struct CampoCatalogo {
    QString nombre;
    QString sql;             // column definition for ALTER TABLE ... ADD COLUMN; empty when none
    QString tipoSql;
    bool nullable = true;
    bool identidad = false;
    bool calculado = false;
    bool conDefault = false;
    QString predeterminado;  // the default expression alone
    QString origen;
    QStringList clases;
    bool esperaEntero() const { return clases.contains(QStringLiteral("TLargeintField")); }
};

struct ObjetoCatalogo {
    QString id;
    QString rol;
    QString esquema;
    QString nombre;
    QString tipo;            // T, V, P, F or U
    QString origen;
    bool protegido = false;
    QString ddl;
    QString definicion;      // canonical form as the server shows it (V, P, F)
    QList<CampoCatalogo> campos;
    QStringList deps;
    QStringList camposRequeridos;
    QString problema;
    QStringList columnasEnCreate;

    QString nombreCalificado() const { return esquema + QLatin1Char('.') + nombre; }
    const CampoCatalogo *campo(const QString &nombre) const;
};

struct SinResolver {
    QString origen;
    QString motivo;
    QString dataset;
};

struct PantallaCatalogo {
    QString unidad;
    QString clase;
    QString archivo;
    QString titulo;
    QStringList ancestros;
    QStringList objetos;
    QStringList objetosDirectos;
    QMap<QString, QStringList> campos;
    QList<SinResolver> sinResolver;

    bool usaObjeto(const QString &id) const;
    bool leeCampo(const QString &id, const QString &campo) const;
};

class Catalogo {
public:
    // Throws wexa::Error("El catálogo de WEXA escritorio no es válido.") when it cannot be read.
    static Catalogo desdeJson(const QByteArray &bytes);

    const QString &version() const { return version_; }
    const QList<ObjetoCatalogo> &objetos() const { return objetos_; }
    const QList<PantallaCatalogo> &pantallas() const { return pantallas_; }
    const QStringList &protegidos() const { return protegidos_; }
    const QStringList &limitaciones() const { return limitaciones_; }
    const QJsonObject &documento() const { return documento_; }

    const ObjetoCatalogo *objeto(const QString &id) const;
    const PantallaCatalogo *pantalla(const QString &unidad) const;
    const PantallaCatalogo *pantallaDeClase(const QString &clase) const;

    // The object may never be created or changed by the program.
    bool esProtegido(const ObjetoCatalogo &o) const;
    // The name rule alone: discharge processes and their kin, by name.
    static bool NombreProtegido(const QString &nombre);
    // Whether `calificado` (schema.name) is on the protected list.
    bool enListaProtegida(const QString &calificado) const;

    // SHA-256 of the document as it is carried.
    static QString huella(const QByteArray &bytes);

private:
    QJsonObject documento_;
    QString version_;
    QList<ObjetoCatalogo> objetos_;
    QList<PantallaCatalogo> pantallas_;
    QStringList protegidos_;
    QStringList limitaciones_;
    QHash<QString, qsizetype> porId_;
};

// The member order of the catalogue's entries, for writing it.
QStringList ordenMiembrosCatalogo(const QString &contenedor);

// The catalogue carried by the program. A test may put another document in its place.
QByteArray CatalogoIncorporado();
void ReemplazarCatalogoIncorporado(const QByteArray &bytes);
// The bytes of one carried rendering of the screen inventory: "HTML", "JSON" or "CSV".
QByteArray InventarioIncorporado(const QString &formato);

} // namespace wexa::esquema
