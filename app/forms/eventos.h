#pragma once

#include <utility>

namespace wexa::catalogos {

// Adds a handler to a dataset event after those already there, whichever form the data layer
// gives its events (a list of handlers, or a single function that is then chained).
template <typename Evento, typename Manejador>
void alEvento(Evento &evento, Manejador manejador)
{
    if constexpr (requires { evento.add(manejador); }) {
        evento.add(std::move(manejador));
    } else {
        auto previo = evento;
        evento = [previo = std::move(previo), manejador = std::move(manejador)](auto &&...a) {
            if (previo)
                previo(a...);
            manejador(a...);
        };
    }
}

} // namespace wexa::catalogos
