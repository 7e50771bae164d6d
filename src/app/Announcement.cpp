// Qt 6.4 has no announcement event. Orca reads out an object of the notification role each time it starts
// showing, wherever the focus is, so each window has one such object, never drawn and never focused, whose name is
// the text; it is hidden and shown again for each announcement.
#include "app/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

namespace {

// Makes a screen reader speak a text and words the short sentence spoken for a reply. Announce
// finds or creates the window's one Announcer, which AnnouncerFactory exposes with the
// notification role, and shows it anew. ReplyAnnouncement only builds a string and leaves it to
// its caller to announce it.
constexpr qsizetype kMaxSpokenLine = 120;

// Q_OBJECT is needed twice: findChild tells the type by it, and the factory is asked for the class
// name it records.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("announcement"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
    }
};

QAccessibleInterface* AnnouncerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Announcer") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    // Null leaves every other class to Qt's remaining factories and its own interfaces.
    return nullptr;
}

QString Shortened(QString line)
{
    line = line.trimmed();
    if (line.size() > kMaxSpokenLine) {
        qsizetype cut = kMaxSpokenLine;
        // The cut may not split a surrogate pair: when the 120th unit is a high surrogate, 119
        // units are kept before the ellipsis.
        if (line[cut - 1].isHighSurrogate())
            --cut;
        line = line.left(cut) + u'…';
    }
    return line;
}

}  // namespace

void Announce(QWidget* from, const QString& text)
{
    // Runs once, before the first Announcer exists, since Qt keeps the interface it has made for
    // an object.
    static const bool installed = (QAccessible::installFactory(AnnouncerFactory), true);
    Q_UNUSED(installed);
    if (!from || text.isEmpty())
        return;
    QWidget* window = from->window();
    // Direct children only, so that the announcer of a dialog owned by this window is not taken
    // for the window's own.
    auto* announcer = window->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
    if (!announcer)
        announcer = new Announcer(window);
    // show() does nothing on a widget already shown, and the name has to be in place before it
    // appears.
    announcer->hide();
    announcer->setAccessibleName(text);
    announcer->show();
}

QString ReplyAnnouncement(const QString& header, const QString& reply)
{
    QString caption = header.trimmed();
    if (caption.endsWith(u'：') || caption.endsWith(u':'))
        caption.chop(1);
    const QString trimmed = reply.trimmed();
    if (trimmed.startsWith(u'{')) {
        // Text that does not parse gives an empty object, so errcode is missing and the first line
        // is spoken instead.
        const QJsonObject object = QJsonDocument::fromJson(trimmed.toUtf8()).object();
        const QJsonValue code = object.value(QLatin1String("errcode"));
        if (code.isDouble()) {
            const QString number = QString::number(code.toInteger());
            const QString message = object.value(QLatin1String("errmsg")).toString();
            if (code.toInteger() == 0 || message.isEmpty())
                return QCoreApplication::translate("Announcement", "%1: reply, errcode %2").arg(caption, number);
            // One arg() call with all three values, so that a "%1" inside the message is not
            // itself replaced.
            return QCoreApplication::translate("Announcement", "%1: reply, errcode %2, %3")
                .arg(caption, number, Shortened(message));
        }
    }
    const QString firstLine = trimmed.section(u'\n', 0, 0);
    if (firstLine.isEmpty())
        return QCoreApplication::translate("Announcement", "%1: empty reply").arg(caption);
    return QCoreApplication::translate("Announcement", "%1: reply, %2").arg(caption, Shortened(firstLine));
}

#include "Announcement.moc"
