// The special-operations data module lives from start-up to the end of the run.
#include "app/shell/modulos.h"
#include "outgoing/services/registro.h"
#include "outgoing/services/solicitudoe.h"

#include <gtest/gtest.h>

TEST(ServiciosSalidas, TheRequestDataModuleIsCreatedAtStartUpAndFreedAtTheEnd)
{
    RegistrarServiciosSalidas();
    ASSERT_EQ(SolicitudOE, nullptr);
    {
        std::vector<std::unique_ptr<QObject>> modulos = CrearModulos();
        ASSERT_EQ(modulos.size(), 1u);
        EXPECT_EQ(modulos.front().get(), SolicitudOE);
    }
    EXPECT_EQ(SolicitudOE, nullptr);
}
