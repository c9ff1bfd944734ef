/*
 * Holds the connections to the company database and runs the statements shared by the whole
 * program on the first of them. configurar closes and sets up the first two, conectar then opens
 * the first, and configurarVucem derives the third from the first one's parameters, so it has to
 * follow them. Failed key and start-message statements raise wexa::Error, while datosEmpresa
 * answers with blanks.
 */
#include "app/shell/dmdescargas.h"

#include "app/data/empresa.h"
#include "app/data/error.h"
#include "app/forms/textossql.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <clocale>

TDescargasdm *Descargasdm = nullptr;

const QString TDescargasdm::qDatosGeneralesSql = wexa::companyRowSql();

TDescargasdm::TDescargasdm(QObject *parent) : QObject(parent)
{
    appdir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!appdir.endsWith(QDir::separator()))
        appdir += QDir::separator();
    // Numbers convert with the decimal point whatever the user's regional settings say.
    std::setlocale(LC_NUMERIC, "C");
    // QLocale() takes this default, for example for the date in the main window's status bar.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    if (!Descargasdm)
        Descargasdm = this;
}

TDescargasdm::~TDescargasdm()
{
    // A later instance never took the pointer, so its end must not clear the first one's.
    if (Descargasdm == this)
        Descargasdm = nullptr;
}

void TDescargasdm::conectar(const wexa::ConnectionParams &params)
{
    configurar(params);
    MSConnection1.open();
}

void TDescargasdm::configurar(const wexa::ConnectionParams &params)
{
    // Closed before they are configured, so that no open session goes on with the old parameters.
    MSConnection1.close();
    MSConnection2.close();
    MSConnection1.configure(params);
    MSConnection2.configure(params);
}

void TDescargasdm::configurarVucem(const QString &esquemaVucem)
{
    wexa::ConnectionParams p = MSConnection1.params();
    // A schema given as " Vucem1 " makes the path vucem1, dbo, public; a blank one leaves dbo,
    // public. A table found in an earlier schema wins.
    p.searchPath = {QStringLiteral("dbo"), QStringLiteral("public")};
    if (!esquemaVucem.trimmed().isEmpty())
        p.searchPath.prepend(esquemaVucem.trimmed().toLower());   // as unquoted names fold
    MSConnection3.close();
    // The connection stays closed, holding the new parameters.
    MSConnection3.configure(p);
}

namespace {

// The data module's own texts: the key counters and the start-up messages.
const wexa::TextosPantalla kSql{
    {.unidad = QStringLiteral("dmDescargas"),
     .clase = QStringLiteral("TDescargasdm"),
     .titulo = QStringLiteral("Modulo de datos"),
     .archivo = QStringLiteral(__FILE__),
     .textos = {
         {QStringLiteral("Generador"), QStringLiteral("select dbo.generador_bloque(:tabla, :campo, :cuantos)")},
         {QStringLiteral("SP_MensajesInicio"), QStringLiteral("call dbo.sp_mensajesinicio()")},
     }}};

} // namespace

qint64 TDescargasdm::Generador(const QString &tabla, const QString &keyfield)
{
    return GeneradorBloque(tabla, keyfield, 1);
}

// The caller gets the first key alone and counts on from it: 101 with cuantos 5 stands for 101 to
// 105.
qint64 TDescargasdm::GeneradorBloque(const QString &tabla, const QString &keyfield, int cuantos)
{
    QSqlQuery q(MSConnection1.db());
    q.prepare(kSql[QStringLiteral("Generador")]);
    q.bindValue(QStringLiteral(":tabla"), tabla);
    q.bindValue(QStringLiteral(":campo"), keyfield);
    q.bindValue(QStringLiteral(":cuantos"), cuantos);
    // A statement that runs but returns no row counts as a failure too, so a missing key is not
    // passed on as 0.
    if (!q.exec() || !q.next())
        throw wexa::Error::deSql(q.lastError());
    return q.value(0).toLongLong();
}

void TDescargasdm::SP_MensajesInicio()
{
    QSqlQuery q(MSConnection1.db());
    if (!q.exec(kSql[QStringLiteral("SP_MensajesInicio")]))
        throw wexa::Error::deSql(q.lastError());
}

TDescargasdm::DatosEmpresa TDescargasdm::datosEmpresa()
{
    DatosEmpresa d;
    if (!MSConnection1.isOpen())
        return d;
    try {
        const QVariantHash r = wexa::readCompanyRow(MSConnection1.db());
        d.denominacion = r.value(QStringLiteral("denominacion")).toString().trimmed();
        d.rfc = r.value(QStringLiteral("rfc")).toString().trimmed();
    } catch (const wexa::Error &) {
        // a company without the table shows no name
    }
    return d;
}
