// The two HTML pages compiled into the program (resources/pages): the program's
// description "LEXOEXPL" and the page about the maker's other software "TAVOK". The
// windows that show them copy them, byte for byte, into a file of the temporary folder
// and point their browser at that file.
#pragma once

#include <string>

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <QTextBrowser>

// Copies the embedded page `name` into the file at `path`, replacing any file of that
// name. On failure (the page is missing or the file cannot be written) returns false and
// sets `error` to a French message, in Windows-1252.
bool WriteEmbeddedPage(const char* name, const std::string& path, std::string& error);

// The browser that shows such a page. Tab stops on the page, then on each of its links in
// turn before it leaves it, and Enter follows the chosen link. The links are no widgets of
// their own, so the page tells a screen reader of each chosen link as an accessible object
// of its own, of the link role, named by the link's words and described by its address,
// that takes the focus; once no link is chosen the page has the focus back.
class TLinkPage : public QTextBrowser {
public:
    // `name`: what a screen reader calls the page.
    TLinkPage(QWidget* parent, const QString& name);
    ~TLinkPage() override;

    // The accessible object of the chosen link while the page has the focus; null otherwise.
    QAccessibleInterface* ChosenLink() const;

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Follows the chosen link, if any, with the focus of the screen reader.
    void Announce();

    QPointer<QWidget> link_;  // the chosen link's stand-in; null for none
};
