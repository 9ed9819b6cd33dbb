/*
 * Shows which file is being edited and passes on the wish to change it. setPath fills the name and
 * path, and setMedia fills or hides the line of details; the two are independent, so a new path
 * leaves the details as they were until setMedia is called. The labels hold the state themselves,
 * and the getters read it back from them.
 */
#include "widgets/edit/current_file_card.h"

#include "models/media_info.h"
#include "widgets/common/icons.h"
#include "widgets/common/rows/display_file_name.h"
#include "widgets/common/rows/elided_label.h"
#include "widgets/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CurrentFileCard::CurrentFileCard(QWidget *parent)
    : Card(parent)
    , m_name(new ElidedLabel(this))
    , m_path(new ElidedLabel(this))
    , m_details(new QLabel(this))
    , m_change(new QPushButton(QStringLiteral("변경"), this))
    , m_film(new IconLabel(QStringLiteral("movie"), 28, this))
{
    setObjectName(QStringLiteral("currentFileCard"));
    m_name->setObjectName(QStringLiteral("currentFileName"));
    m_path->setObjectName(QStringLiteral("currentFilePath"));
    m_details->setObjectName(QStringLiteral("currentFileDetails"));
    m_change->setObjectName(QStringLiteral("changeFileButton"));
    m_change->setAccessibleName(QStringLiteral("변경"));
    m_change->setToolTip(QStringLiteral("다른 파일 선택"));
    // Cutting the middle keeps both the start of the path and the file name at its end.
    m_path->setElideMode(Qt::ElideMiddle);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(m_film);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_path);
    texts->addWidget(m_details);
    layout->addLayout(texts, 1);
    layout->addWidget(m_change);

    QFont bold = m_name->font();
    bold.setWeight(QFont::DemiBold);
    m_name->setFont(bold);
    QFont small = m_path->font();
    // A 10 pt font becomes 8.8 pt.
    small.setPointSizeF(small.pointSizeF() * 0.88);
    m_path->setFont(small);
    m_path->setForegroundRole(QPalette::PlaceholderText);
    m_details->setFont(small);
    m_details->setForegroundRole(QPalette::PlaceholderText);
    m_details->hide();
    connect(m_change, &QPushButton::clicked, this, &CurrentFileCard::changeRequested);
    setPath(std::nullopt);
    recolor();
}

void CurrentFileCard::changeEvent(QEvent *event)
{
    // The film icon is given a fixed colour and needs this; the path and details use a palette
    // role and follow by themselves.
    if (event->type() == QEvent::PaletteChange)
        recolor();
    Card::changeEvent(event);
}

void CurrentFileCard::recolor()
{
    m_film->setColor(theme::colors(palette()).accent);
}

void CurrentFileCard::setPath(const std::optional<QString> &path)
{
    // Without a file, fileName() returns this placeholder while path() is empty, so path() is the
    // one that tells whether a file is set.
    m_name->setFullText(path ? displayFileName(*path) : QStringLiteral("파일 없음"));
    m_path->setFullText(path.value_or(QString()));
}

namespace {
// "0:00:10.0": hours, minutes and seconds to a tenth, as the trim fields count.
QString clock(std::chrono::microseconds length)
{
    // Cuts to whole tenths and never rounds up: 3725480000 µs are 37254 tenths, shown as
    // "1:02:05.4". Hours are neither padded nor wrapped.
    const qint64 tenths = length.count() / 100'000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(tenths / 36000)
        .arg((tenths / 600) % 60, 2, 10, QLatin1Char('0'))
        .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}
} // namespace

void CurrentFileCard::setMedia(const std::optional<MediaInfo> &info)
{
    // With no info the old text stays in the hidden label, which is why details() checks
    // visibility.
    m_details->setVisible(info.has_value());
    if (!info)
        return;
    QStringList parts{QStringLiteral("길이 ") + clock(info->duration)};
    if (info->video)
        parts << info->video->resolution();
    else
        parts << QStringLiteral("오디오만");
    if (info->video && !info->hasAudio())
        parts << QStringLiteral("소리 없음");
    m_details->setText(parts.join(QStringLiteral(" · ")));
}

QString CurrentFileCard::details() const
{
    // isVisibleTo ignores whether the card itself is on screen, so the details can be read on a
    // tab that is not showing; isVisible would be false there.
    return m_details->isVisibleTo(this) ? m_details->text() : QString();
}

QString CurrentFileCard::fileName() const
{
    return m_name->fullText();
}

QString CurrentFileCard::path() const
{
    return m_path->fullText();
}
