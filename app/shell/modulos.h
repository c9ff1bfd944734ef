#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// A subsystem's data module that lives for the whole run. Its subsystem registers it through its
// registration function; start-up creates every registered one right after the shared data
// module, in the order registered, and frees them in reverse order before it.
using FabricaModulo = std::function<std::unique_ptr<QObject>()>;

void RegistrarModulo(FabricaModulo fabrica);
std::vector<std::unique_ptr<QObject>> CrearModulos();
