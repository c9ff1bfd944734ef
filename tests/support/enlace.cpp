/*
 * Plants a symbolic link to a file of known content, then checks that the file is intact and the
 * link replaced.
 */
#include "tests/support/enlace.h"

#include <QFile>
#include <QFileInfo>

namespace wexa::test {

namespace {

const QByteArray kAjeno = "contenido ajeno\n";

} // namespace

EnlacePlantado::EnlacePlantado(const QString &destino) : destino_(destino)
{
    victima_ = ajeno_.filePath(QStringLiteral("ajeno.txt"));
    QFile f(victima_);
    if (f.open(QIODevice::WriteOnly))
        f.write(kAjeno);
    f.close();
    // QFile::link does not overwrite an existing name, so the destination is cleared first.
    QFile::remove(destino_);
    QFile::link(victima_, destino_);
}

bool EnlacePlantado::respetado() const
{
    QFile f(victima_);
    return f.open(QIODevice::ReadOnly) && f.readAll() == kAjeno && QFileInfo::exists(destino_)
           && !QFileInfo(destino_).isSymLink();
}

} // namespace wexa::test
