/*
 * Declares a two-list window in which each change goes to the database and both lists are then
 * read back from it.
 */
#pragma once

#include "app/shell/pantalla.h"

class QListWidget;

// "Relacion de Pantallas.": grants and withdraws screens of one user.
class Tfrmrelaciones : public wexa::Pantalla {
    Q_OBJECT
public:
    Tfrmrelaciones(const wexa::EntornoPantalla &entorno, const QString &userId, QWidget *parent = nullptr);

    QListWidget *Disponibles = nullptr;
    QListWidget *Asignadas = nullptr;

    void Leer();
    // "->", "<-", "Asignar Todos ->>", "<<- BorrarTodos".
    void Asignar();
    void Quitar();
    void AsignarTodos();
    void BorrarTodos();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void conceder(const QString &idPantalla);
    void retirar(qint64 idPantallaUsuario);

    // Trimmed in the constructor; the window serves this one user throughout.
    QString userId_;
};
