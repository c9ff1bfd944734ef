// What the authority subsystem brings to the dispatcher.
#include "app/shell/screenregistry.h"
#include "authority/registro.h"
#include "tests/app/sesion.h"

#include <gtest/gtest.h>

TEST(Autoridad, TheSalesInvoiceLoadGetsItsTableAndKeyBeforeItIsShown)
{
    // Registered first, because AbrirPantalla finds the screen by its entry text.
    RegistrarPantallasAutoridad();
    wexa::test::TestDatabase t;
    wexa::test::SesionPrueba sesion(t);
    ASSERT_TRUE(sesion.dm.conectado);
    sesion.principal().AbrirPantalla(QStringLiteral("Carga facturas venta"));
    QWidget *carga = sesion.principal().frmClient;
    ASSERT_NE(carga, nullptr);
    // The class name and the two settings are read through Qt's meta-object, so no header of the
    // screen is needed; both settings must stand as soon as it opens.
    EXPECT_STREQ(carga->metaObject()->className(), "TfrmCargaFacturasVenta");
    EXPECT_EQ(sesion.principal().ActiveFrm, 313);
    EXPECT_EQ(carga->property("tabla").toString(), QStringLiteral("cargafactura"));
    EXPECT_EQ(carga->property("campokey").toString(), QStringLiteral("cargafacturakey"));
}
