#include "outgoing/services/solicitudoe.h"

TSolicitudOE *SolicitudOE = nullptr;

TSolicitudOE::TSolicitudOE(QObject *parent) : QObject(parent)
{
    if (!SolicitudOE)
        SolicitudOE = this;
}

TSolicitudOE::~TSolicitudOE()
{
    if (SolicitudOE == this)
        SolicitudOE = nullptr;
}
