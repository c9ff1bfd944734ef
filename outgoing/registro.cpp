/*
 * Binds text keys to the screen classes of the outgoing operations, one template call for each
 * class, so that a screen can be named by text instead of by type. A new screen needs its header
 * included here and a call of its own.
 */
#include "outgoing/registro.h"

#include "app/shell/screenregistry.h"
#include "outgoing/frmmodcambioregimen.h"
#include "outgoing/frmmodconstanciastransferencia.h"
#include "outgoing/frmmodexportacion.h"
#include "outgoing/frmmodfacturacion.h"
#include "outgoing/frmmodcomplementarios.h"
#include "outgoing/frmmoddesperdicio.h"
#include "outgoing/frmmodregularizacion.h"
#include "outgoing/frmmondsubmaquila.h"
#include "outgoing/frmrecintofiscalizado.h"
#include "outgoing/operacionesespeciales.h"
#include "outgoing/solicitudesf4.h"

void RegistrarPantallasSalidas()
{
    // The first two classes live in the global namespace and the others in wexa; the key leaves
    // the namespace out in both cases.
    RegistrarPantalla<TfrmSolicitudesF4>(QStringLiteral("TfrmSolicitudesF4"));
    RegistrarPantalla<TfrmOperacionesEspeciales>(QStringLiteral("TfrmOperacionesEspeciales"));
    RegistrarPantalla<wexa::TfrmModExportacion>(QStringLiteral("TfrmModExportacion"));
    RegistrarPantalla<wexa::TfrmModFacturacion>(QStringLiteral("TfrmModFacturacion"));
    RegistrarPantalla<wexa::TfrmModCambioRegimen>(QStringLiteral("TfrmModCambioRegimen"));
    RegistrarPantalla<wexa::TfrmModRegularizacion>(QStringLiteral("TfrmModRegularizacion"));
    RegistrarPantalla<wexa::TfrmModConstanciasTransferencia>(QStringLiteral("TfrmModConstanciasTransferencia"));
    RegistrarPantalla<wexa::TfrmModComplementarios>(QStringLiteral("TfrmModComplementarios"));
    RegistrarPantalla<wexa::TfrmModDesperdicio>(QStringLiteral("TfrmModDesperdicio"));
    RegistrarPantalla<wexa::TfrmRecintoFiscalizado>(QStringLiteral("TfrmRecintoFiscalizado"));
    // This class and its key start with TFrm, with a capital F, unlike the rest.
    RegistrarPantalla<wexa::TFrmMondSubmaquila>(QStringLiteral("TFrmMondSubmaquila"));
}
