/*
 * Builds the controls that windows place at fixed pixel positions. Each maker creates its widget
 * under the parent, names it, places it and gives it the shared fonts from ArialFont and hints
 * through SetHint. FitLabelText shrinks a label's font until the text fits the label's current
 * box. Qt's accessibility calls WindowAndPanelRoles for each class name of a widget.
 */
#include "Controls.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include "gui/GuiSupport.h"

namespace gui {

void SetHint(QWidget* w, const QString& hint) {
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    // A button with a caption keeps its text as its accessible name, so the name follows caption
    // changes. Other widgets, and buttons with empty text, take the hint as their name.
    if (button == nullptr || button->text().isEmpty()) w->setAccessibleName(hint);
    w->setToolTip(hint);
    w->setAccessibleDescription(hint);
}

QPushButton* MakeButton(QWidget* parent, const char* name, int x, int y, int w, int h, const char* caption,
                        const char* hint) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    b->setFont(ArialFont(16, true));
    // Without auto-default, Enter in a dialog presses this button only when it holds the focus.
    b->setAutoDefault(false);
    if (hint != nullptr) SetHint(b, U(hint));
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, const char* caption, const QFont& font) {
    auto* l = new QLabel(U(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    l->move(x, y);
    l->adjustSize();  // labels size themselves to their text
    return l;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, int x, int y, int w, int h, const char* caption,
                        const char* hint) {
    auto* r = new QRadioButton(U(caption), parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setGeometry(x, y, w, h);
    r->setFont(ArialFont(13, true));
    SetHint(r, U(hint));
    return r;
}

QAccessibleInterface* WindowAndPanelRoles(const QString& className, QObject* object) {
    // Asked for each class of the object from the most derived one up: the classes that
    // Qt knows better (labels, text areas, dialogs...) are answered before QFrame or QWidget.
    if (!object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // A top-level widget whose asked class is QFrame or QWidget becomes a Window. Since this test
    // comes first, a top-level QFrame is a Window rather than a Grouping.
    if (widget->isWindow() && (className == QLatin1String("QFrame") || className == QLatin1String("QWidget")))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("QFrame")) return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

QFrame* MakePanel(QWidget* parent, const char* name, int x, int y, int w, int h, bool bevel) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setGeometry(x, y, w, h);
    if (bevel) {
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Raised);
        p->setLineWidth(1);
    } else {
        p->setFrameShape(QFrame::NoFrame);
    }
    return p;
}

int FitLabelText(QLabel* label, const QString& text, int designPixelSize) {
    QFont font = label->font();
    const QRect box = label->contentsRect();
    // A word-wrapping label is measured with wrapping against the box width, so mostly the height
    // decides the fit. Otherwise the single line must also fit the width.
    const int flags = label->wordWrap() ? static_cast<int>(Qt::TextWordWrap) : 0;
    int size = designPixelSize;
    // Below 8 pixels nothing is readable any more: the text is then cut as it comes.
    for (; size > 8; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        // The 10000-pixel-high rectangle lets wrapped text grow downward, so needed.height() is
        // the height of every line.
        const QRect needed = metrics.boundingRect(QRect(0, 0, box.width(), 10000), flags, text);
        // With a design size of 16 and a text that first fits at 13, sizes 16, 15 and 14 fail and
        // the loop breaks at 13. If nothing fits down to 9, the loop ends at 8 without checking
        // it.
        if (needed.width() <= box.width() && needed.height() <= box.height()) break;
    }
    // This also covers a loop that never ran: a design size of 8 or less is kept as given.
    font.setPixelSize(size);
    label->setFont(font);
    label->setText(text);
    return size;
}

void SetFieldColours(QWidget* w, bool redText) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, BgrColor(clLightIvory));
    if (redText) pal.setColor(QPalette::Text, BgrColor(clRed));
    w->setPalette(pal);
}

}  // namespace gui
