#pragma once

#include <QObject>

// Data module of the special-operations requests; lives for the whole run.
class TSolicitudOE : public QObject {
    Q_OBJECT
public:
    explicit TSolicitudOE(QObject *parent = nullptr);
    ~TSolicitudOE() override;
};

extern TSolicitudOE *SolicitudOE;
