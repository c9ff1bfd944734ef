#pragma once

// The engine of schema maintenance: reviews the live schemas of the company database against the
// schema catalogue, lists the changes (TWexaCambio), and applies the approved ones after a
// verified backup of every schema it touches, in one transaction under the application lock.
// It has no widgets; the review-and-update window drives it, the apply as a job.

#include "app/data/connection.h"
#include "schema/catalogo.h"
#include "schema/instalados.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace wexa::esquema {

// The advisory lock that keeps two applies apart (the discharge runs have their own).
inline constexpr qint64 kCandadoActualizacion = 61020014;

// What the engine needs to know of the company connection, taken on the thread that owns it.
struct EstadoEmpresa {
    bool conectada = false;
    QString base;                 // database name
    QString servidor;             // shown and fingerprinted
    ConnectionParams params;
    bool transaccionAbierta = false;

    static EstadoEmpresa de(const Connection &conexion);
};

class TWexaCambio {
public:
    QString Base;                 // schema the object's role maps to; empty when none
    QString Rol;
    QString Nombre;               // schema.name as the catalogue spells them
    QString Columna;
    QString Tipo;                 // T V P F U for an object; C column, R result field
    QString Estado;
    QString Detalle;
    QString Accion;               // CREAR, AGREGAR, ACTUALIZAR or empty
    QString SQL;
    bool Actualizable = false;
    bool Seleccionado = false;
    const ObjetoCatalogo *objeto = nullptr;
    const CampoCatalogo *campo = nullptr;

    bool EsModulo() const;
    QString Origen() const;
    QString clave() const;        // Rol|Nombre|Columna
    QString idObjeto() const;     // Rol|lower(Nombre)
};

struct OpcionesActualizacion {
    QString carpetaRespaldos;               // from the installation settings
    int limiteRespaldoSegundos = 3600;      // a backup's own time limit
    QString carpetaBitacoras;               // empty: below the user's local data folder
    int limiteSentenciaSegundos = 600;
    int esperaCandadosSegundos = 30;        // lock_timeout of the apply's statements
    QString pgDump;                         // empty: PostgreSQL 15's own, else the one on PATH
    QString pgRestore;
};

// Column type texts made comparable: blanks, brackets and quotes go, synonyms become one name,
// float types compare by storage size.
QString NormalizarTipoColumna(const QString &tipo);
// A module text made comparable: carriage returns and surrounding blanks go, the leading
// CREATE / CREATE OR REPLACE / ALTER keyword takes one form.
QString NormalizarModulo(const QString &texto);

class TWexaEsquemaActualizacion {
public:
    // Refuses by throwing wexa::Error; it receives the engine's work connection.
    using Autorizar = std::function<void(const QSqlDatabase &trabajo)>;
    using Progreso = std::function<void(const QString &texto)>;

    explicit TWexaEsquemaActualizacion(const EstadoEmpresa &empresa);
    ~TWexaEsquemaActualizacion();
    TWexaEsquemaActualizacion(const TWexaEsquemaActualizacion &) = delete;
    TWexaEsquemaActualizacion &operator=(const TWexaEsquemaActualizacion &) = delete;

    // The company connection as it is now (the window refreshes it before every action).
    void ActualizarEmpresa(const EstadoEmpresa &empresa);
    void ConfigurarBases(const QString &kvx, const QString &datos);
    void ConfigurarPantalla(const QString &unidad);
    void Revisar();
    int Aplicar(bool modulos);
    QString ExportarInventario(const QString &carpeta) const;

    QString Version() const { return catalogo_.version(); }
    const QList<PantallaCatalogo> &Pantallas() const { return catalogo_.pantallas(); }
    const QList<ObjetoCatalogo> &Objetos() const { return catalogo_.objetos(); }
    const Catalogo &catalogo() const { return catalogo_; }
    static bool NombreProtegido(const QString &nombre) { return Catalogo::NombreProtegido(nombre); }
    QList<TWexaCambio *> Cambios() const;
    const QString &CarpetaRegistro() const { return carpeta_; }
    const QString &Unidad() const { return unidad_; }
    bool HayRevision() const { return !huella_.isEmpty(); }
    // Why the review after a committed apply could not be completed; empty when it was.
    const QString &AvisoPosterior() const { return avisoPosterior_; }
    QString BaseDeRol(const QString &rol) const;

    Autorizar OnAutorizar;
    Progreso OnProgreso;
    OpcionesActualizacion opciones;

private:
    class Trabajo;
    void autorizar(const QSqlDatabase &db);
    void revisarCon(const QSqlDatabase &db);
    void validarBases();
    void usarBase(const QSqlDatabase &db, const QString &esquema) const;
    void leerInstalados(const QSqlDatabase &db);
    const ObjetoInstalado *instalado(const QString &rol, const QString &nombre, bool rutina) const;
    const ObjetoInstalado *instaladoDe(const TWexaCambio &c) const;
    bool objetoEnPantalla(const QString &id) const;
    bool campoEnPantalla(const QString &id, const QString &campo) const;
    QString sqlDelCambio(const TWexaCambio &c) const;
    TWexaCambio &nuevoCambio(const ObjetoCatalogo &o, const CampoCatalogo *campo, const QString &tipo,
                             const QString &estado, const QString &detalle, const QString &accion, bool seguro);
    void revisarObjeto(const QSqlDatabase &db, const ObjetoCatalogo &o);
    QString calcularHuella() const;
    QHash<QString, QString> huellasProtegidos() const;
    void verificarDependencias(const QSqlDatabase &db, const TWexaCambio &c) const;
    void respaldarBase(const QString &esquema);
    void abrirBitacora(std::size_t cambios);
    void ejecutarCambio(const QSqlDatabase &db, const TWexaCambio &c);
    int aplicarEnOrden(const QSqlDatabase &db, const std::vector<TWexaCambio *> &lista);
    void agregarBitacora(const QString &texto);
    QString nombreVivo(const TWexaCambio &c) const;

    Catalogo catalogo_;
    QString huellaCatalogo_;
    EstadoEmpresa empresa_;
    QString basePrincipal_;
    const PantallaCatalogo *pantalla_ = nullptr;
    QString unidad_;
    QHash<QString, QString> bases_;                 // role -> schema
    std::vector<std::unique_ptr<TWexaCambio>> cambios_;
    QHash<QString, ObjetosDeEsquema> actuales_;     // role -> what it holds
    QString huella_;
    QString carpeta_;
    QStringList registro_;
    QString avisoPosterior_;
};

} // namespace wexa::esquema
