#pragma once

#include <QDialog>

// The about window; lives for the whole run.
class TInformacion : public QDialog {
    Q_OBJECT
public:
    explicit TInformacion(QWidget *parent = nullptr);
};

extern TInformacion *Informacion;
