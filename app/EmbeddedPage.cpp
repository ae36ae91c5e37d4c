#include "EmbeddedPage.h"

#include <system_error>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "cp1252.h"
#include "platform/TempFile.h"

// The pages live in a static library: their registration must be pulled in by name, or
// the linker drops it.
static void InitPages() { Q_INIT_RESOURCE(pages); }

bool WriteEmbeddedPage(const char* name, const std::string& path, std::string& error) {
    static const bool registered = (InitPages(), true);
    (void)registered;

    QFile page(QStringLiteral(":/pages/") + QString::fromLatin1(name));
    if (!page.open(QIODevice::ReadOnly)) {
        error = A("La page ") + name + A(" est absente du programme.");
        return false;
    }
    const QByteArray bytes = page.readAll();

    // A new file of the run's own temporary folder: a link found under that name is
    // removed, never followed, and nothing is flushed to disk for a page that goes when
    // the program ends.
    try {
        TTemporaryFile::WriteAll(path, bytes.toStdString());
    } catch (const std::system_error&) {
        error = A("Impossible de créer le fichier ") + path;
        return false;
    }
    return true;
}

namespace {

// A link of the page as a screen reader meets it: a widget of no size inside the page,
// one for each link chosen, of the link role, named by the link's words and described by
// its address, over the link's place on the screen.
class TLinkStandIn : public QWidget {
public:
    TLinkStandIn(TLinkPage* page, QString text, QString address, QRect area)
        : QWidget(page), text_(std::move(text)), address_(std::move(address)), area_(area) {
        setGeometry(0, 0, 0, 0);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        show();
    }
    const QString& Text() const { return text_; }
    const QString& Address() const { return address_; }
    const QRect& Area() const { return area_; }
    TLinkPage* Page() const { return static_cast<TLinkPage*>(parentWidget()); }

private:
    QString text_, address_;
    QRect area_;  // in the page's viewport
};

class TLinkAccessible : public QAccessibleWidget {
public:
    explicit TLinkAccessible(TLinkStandIn* link) : QAccessibleWidget(link, QAccessible::Link) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return Link()->Text();
        if (t == QAccessible::Description) return Link()->Address();
        return {};
    }
    QRect rect() const override {
        const QWidget* viewport = Link()->Page()->viewport();
        return QRect(viewport->mapToGlobal(Link()->Area().topLeft()), Link()->Area().size());
    }
    QAccessible::State state() const override {
        QAccessible::State st;
        st.focusable = true;
        st.focused = Link()->Page()->hasFocus() && Link()->Page()->ChosenLink() == this;
        st.linked = true;
        return st;
    }

private:
    TLinkStandIn* Link() const { return static_cast<TLinkStandIn*>(widget()); }
};

QAccessibleInterface* LinkFactory(const QString& className, QObject* object) {
    // The stand-in has no meta-object of its own: it is asked for as a QWidget.
    if (className != QLatin1String("QWidget")) return nullptr;
    auto* link = dynamic_cast<TLinkStandIn*>(object);
    return link != nullptr ? new TLinkAccessible(link) : nullptr;
}

}  // namespace

TLinkPage::TLinkPage(QWidget* parent, const QString& name) : QTextBrowser(parent) {
    static const bool factory = (QAccessible::installFactory(LinkFactory), true);
    (void)factory;
    setAccessibleName(name);
    // A new page (a link inside the page followed, the page shown afresh) chooses no link.
    connect(this, &QTextEdit::textChanged, this, [this] { Announce(); });
}

TLinkPage::~TLinkPage() = default;

QAccessibleInterface* TLinkPage::ChosenLink() const {
    return link_ != nullptr ? QAccessible::queryAccessibleInterface(link_.data()) : nullptr;
}

bool TLinkPage::focusNextPrevChild(bool next) {
    // The browser moves its selection to the next link without a signal of its own.
    const bool stays = QTextBrowser::focusNextPrevChild(next);
    Announce();
    return stays;
}

void TLinkPage::focusInEvent(QFocusEvent* e) {
    QTextBrowser::focusInEvent(e);
    Announce();
}

void TLinkPage::focusOutEvent(QFocusEvent* e) {
    QTextBrowser::focusOutEvent(e);
    Announce();
}

void TLinkPage::Announce() {
    QString text, address;
    QRect area;
    const QTextCursor chosen = textCursor();
    if (chosen.hasSelection() && hasFocus()) {
        // The format of a character inside the selection: the cursor's own is that of the
        // character before it, outside the link when Shift+Tab chose it.
        QTextCursor inside(document());
        inside.setPosition(chosen.selectionStart() + 1);
        const QTextCharFormat format = inside.charFormat();
        if (format.isAnchor()) {
            text = chosen.selectedText().simplified();
            address = QStringLiteral("Lien vers ") + source().resolved(QUrl(format.anchorHref())).toDisplayString();
            QTextCursor first(document());
            first.setPosition(chosen.selectionStart());
            QTextCursor last(document());
            last.setPosition(chosen.selectionEnd());
            area = cursorRect(first).united(cursorRect(last));
        }
    }
    auto* previous = static_cast<TLinkStandIn*>(link_.data());
    if (previous != nullptr && previous->Text() == text && previous->Area() == area) return;
    link_ = nullptr;
    if (!text.isEmpty()) {
        // A new object for each link: a screen reader keeps what it learnt of an object.
        link_ = new TLinkStandIn(this, text, address, area);
        QAccessibleEvent focus(link_.data(), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    } else if (previous != nullptr && hasFocus()) {
        // Back on the page itself.
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    if (previous != nullptr) previous->deleteLater();
}
