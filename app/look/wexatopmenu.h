#pragma once

// The main window's flat top bar: the product name, one flat button per top-level item of the
// main menu that drops down a copy of its submenu, and the version at the right. The buttons
// follow their menu items' visibility and enabled state through the actions' signals; the menu
// bar itself stays hidden, and the bar carries the menu's actions so their shortcuts stay
// active.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QMenuBar>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

// One flat button of the top bar, painted by hand.
class TBotonMenuSuperior : public QAbstractButton {
    Q_OBJECT
public:
    TBotonMenuSuperior(QAction *item, QWidget *parent);
    QAction *item() const { return item_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QAction> item_;
};

class TWexaTopMenu : public QWidget {
    Q_OBJECT
public:
    // CreateMenu: a bar at the top of parent mirroring the menu's top-level items.
    TWexaTopMenu(QWidget *parent, QMenuBar *menu);

    QMenuBar *FMenu() const { return menu_; }
    QLabel *FBrand = nullptr;
    QLabel *FVersion = nullptr;
    QList<TBotonMenuSuperior *> FButtons;
    // The drop-down of the last click; rebuilt at every click.
    QMenu *FPopup = nullptr;

    // The caption of the button at a position: the first three are fixed.
    static QString TituloBoton(int posicion, const QString &textoItem);
    // Drops down the copy of the submenu of the button at a position (what a click does).
    void Desplegar(int posicion);
    // Places brand, buttons and version (also after every resize).
    void Distribuir();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Reconstruir();
    void Seguir();
    void Vigilar(QWidget *menu);
    void Copiar(QMenu *origen, QMenu *destino, const QList<QAction *> &padres);
    int s(int n) const;

    QPointer<QMenuBar> menu_;
};
