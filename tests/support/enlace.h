#pragma once
// A symbolic link planted where a writer is about to write, pointing at someone else's file:
// a sound writer replaces the link with its own file and leaves that file as it was.

#include <QString>
#include <QTemporaryDir>

namespace wexa::test {

class EnlacePlantado {
public:
    explicit EnlacePlantado(const QString &destino);
    // The other file still holds what it held, and the destination is no link any more.
    bool respetado() const;

private:
    QString destino_;
    QTemporaryDir ajeno_;
    QString victima_;
};

} // namespace wexa::test
