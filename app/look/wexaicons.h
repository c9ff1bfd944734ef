#pragma once

// The catalogue icons: 37 single-stroke pictograms embedded as SVG documents, shown in the side
// bar (whitened) and in the header picture of catalogue screens; and the program's logo.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

// The roles in their fixed order; a role's position is its index after the side bar's first
// five images.
const QStringList &RolesIconos();

// The role of a screen class (compared without regard to case), empty for classes without one.
QString IconoPorClase(const QString &clase);
// The role of a side-bar caption; "generic" when no rule holds.
QString IconoPorTitulo(const QString &titulo);
// base + the position of the caption's role, -1 when the role is not in the list.
int IndiceIconoMenu(const QString &titulo, int base);

// The resource path of a role's document.
QString RecursoIcono(const QString &rol);
// The role's SVG document; whitened (every #005B96 turned #FFFFFF) when asked. A missing
// resource throws wexa::Error.
QByteArray DocumentoIconoSVG(const QString &rol, bool blanco);
// The role's icon rendered into a transparent pixmap of the given logical size.
QPixmap PixmapIconoSVG(const QString &rol, bool blanco, QSize tamano, qreal escala = 1.0);
// Loads the role's icon into a picture label, at the label's size.
void CargarIconoSVG(QLabel *imagen, const QString &rol, bool blanco);

// The 37 icons, whitened, each drawn inset by one pixel into a transparent image of the size.
QList<QIcon> CargarIconosCatalogo(QSize tamano = QSize(20, 20));
// The side bar's image list: the five group pictures (white one-pixel lines on 20 x 20)
// followed by the catalogue icons, so IndiceIconoMenu(caption, 5) indexes it.
QList<QIcon> CargarIconosMenuLateral();

// Puts the icon of the form's class (or of its nearest ancestor class that has one) into the
// form's "Image1" label ("cxImage1" for the company-data screen). Nothing when no class has one.
void AsignarIconoPantalla(QWidget *form);

// The program's logo drawn into an image of `tamano` filled with `fondo`, `margen` in from its
// edges (a transparent background stays transparent around it).
QImage ImagenLogo(QSize tamano, const QColor &fondo = Qt::transparent, const QMargins &margen = {});
