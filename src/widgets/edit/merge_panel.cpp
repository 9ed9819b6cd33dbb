/*
 * Shows a drop zone while there is nothing to merge and the list of files once there is. Drops,
 * picked files, removals and moves go straight to m_edit, and refresh reads the outcome back from
 * there into the model, the labels and the buttons. Nothing here listens to m_edit, so refresh has
 * to be called after its state changes, and once before the panel is first shown. Starting the
 * merge is left to whoever handles applyRequested and reencodeRequested.
 */
#include "widgets/edit/merge_panel.h"

#include "providers/edit_provider.h"
#include "providers/thumbnail_provider.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/drop_zone.h"
#include "widgets/common/media_files.h"
#include "widgets/common/notice.h"
#include "widgets/common/rows/row_list_view.h"
#include "widgets/common/section_header.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/edit/edit_panel_parts.h"
#include "widgets/edit/merge_list_model.h"
#include "widgets/edit/merge_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// "h264 640x360 30fps · aac 48kHz · 0:00:05.0": what decides whether files join as they are.
QString mediaDetails(const MediaInfo &info)
{
    QStringList parts;
    if (info.video)
        parts << QStringLiteral("%1 %2 %3fps")
                     .arg(info.video->codecName, info.video->resolution())
                     .arg(info.video->frameRate, 0, 'g', 4);
    if (info.hasAudio())
        parts << QStringLiteral("%1 %2kHz")
                     .arg(info.audioStreams.first().codecName)
                     .arg(info.audioStreams.first().sampleRate / 1000.0, 0, 'g', 3);
    // The duration counts microseconds, and the division cuts to tenths without rounding.
    // 65,430,000 gives 654 tenths: 654 / 36000 = 0 hours, 654 / 600 = 1 minute, 65 % 60 = 5
    // seconds and 4 tenths, so "0:01:05.4".
    const qint64 tenths = info.duration.count() / 100'000;
    parts << QStringLiteral("%1:%2:%3.%4")
                 .arg(tenths / 36000)
                 .arg((tenths / 600) % 60, 2, 10, QLatin1Char('0'))
                 .arg((tenths / 10) % 60, 2, 10, QLatin1Char('0'))
                 .arg(tenths % 10);
    return parts.join(QStringLiteral(" · "));
}
} // namespace

MergePanel::MergePanel(EditProvider &edit, QWidget *parent)
    : QWidget(parent)
    , m_edit(edit)
    , m_model(new MergeListModel(this))
{
    setObjectName(QStringLiteral("mergePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 16, 28, 24);
    column->setSpacing(8);
    column->addWidget(new SectionHeader(QStringLiteral("call_merge"), QStringLiteral("파일 병합"), this));
    auto *intro = new QLabel(QStringLiteral("여러 파일을 순서대로 하나로 합칩니다."), this);
    intro->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(intro);

    m_dropZone = new DropZone(DropZone::Picker::multiple, this);
    m_dropZone->setObjectName(QStringLiteral("mergeDropZone"));
    m_dropZone->setMinimumHeight(200);
    column->addWidget(m_dropZone, 1);

    m_listArea = new QWidget(this);
    auto *listColumn = new QVBoxLayout(m_listArea);
    listColumn->setContentsMargins(0, 4, 0, 0);
    listColumn->setSpacing(8);
    m_list = new RowListView(
        [this](QWidget *rowParent) {
            auto *row = new MergeRow(rowParent);
            connect(row, &MergeRow::removeRequested, this,
                    [this](const QString &path) { m_edit.removeMergeFile(path); });
            return row;
        },
        m_listArea);
    m_list->setObjectName(QStringLiteral("mergeList"));
    m_list->setModel(m_model);
    // A short list keeps "파일 추가" right under its last row; a long one scrolls.
    m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    listColumn->addWidget(m_list);
    auto *add = new QPushButton(QStringLiteral("파일 추가"), m_listArea);
    add->setObjectName(QStringLiteral("mergeAddButton"));
    add->setAccessibleName(add->text());
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    listColumn->addLayout(addRow);
    listColumn->addStretch(1);
    column->addWidget(m_listArea, 1);

    m_apply = edit_parts::applyButton(QStringLiteral("call_merge"), QString(), QStringLiteral("mergeApplyButton"),
                                      column);
    m_refusal = edit_parts::refusalNotice(QStringLiteral("mergeRefusal"), column);
    // The button sits in the refusal notice and offers the way out of a refusal that re-encoding
    // would solve; refresh decides whether it shows.
    m_reencode = m_refusal->setAction(QStringLiteral("다시 인코딩하여 병합"));
    m_reencode->setObjectName(QStringLiteral("mergeReencodeButton"));
    m_reencode->setAccessibleName(m_reencode->text());
    connect(m_reencode, &QPushButton::clicked, this, &MergePanel::reencodeRequested);

    connect(m_dropZone, &DropZone::filesChosen, this, [this](const QStringList &paths) {
        for (const QString &path : paths)
            m_edit.addMergeFile(path);
    });
    connect(m_list, &RowListView::moveRequested, this,
            [this](int from, int slot) { m_edit.reorderMergeFiles(from, slot); });
    connect(add, &QPushButton::clicked, this, &MergePanel::addFiles);
    connect(m_apply, &QAbstractButton::clicked, this, &MergePanel::applyRequested);
}

void MergePanel::addFiles()
{
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("병합할 파일 추가"),
                                                           mediafiles::commonPickerFilter(), true);
    // On a failure the reason is shown and nothing is added. A result without paths simply skips
    // the loop below.
    if (picked.failure) {
        Dialogs::current().alert(this, QStringLiteral("description"), QStringLiteral("파일 선택 실패"),
                                 QStringLiteral("파일을 선택하는 중 오류가 발생했습니다.\n") + *picked.failure);
        return;
    }
    for (const QString &path : picked.paths) {
        if (!path.isEmpty())
            m_edit.addMergeFile(path);
    }
}

// Null is allowed and means no pictures. The refresh at the end fetches those that are already
// there; later ones arrive through thumbnailChanged.
void MergePanel::setThumbnails(ThumbnailProvider *thumbnails)
{
    m_thumbnails = thumbnails;
    if (thumbnails)
        connect(thumbnails, &ThumbnailProvider::thumbnailChanged, this, &MergePanel::refresh);
    refresh();
}

// Rebuilds the whole view from the provider's current state, so it can run after any change. The
// files go into the model first, because the model signals new details and pictures for the rows
// it holds at that moment.
void MergePanel::refresh()
{
    const QStringList files = m_edit.mergeFiles();
    m_model->setFiles(files);
    m_dropZone->setVisible(files.isEmpty());
    m_listArea->setVisible(!files.isEmpty());
    m_apply->setText(QStringLiteral("%1개 파일 병합").arg(files.size()));
    m_apply->setAccessibleName(m_apply->text());
    QHash<QString, QString> details;
    for (const QString &path : files) {
        // A file that has neither media info nor a read error gets no entry, so its details stay
        // blank until one of them is known.
        if (const auto info = m_edit.mediaInfo(path))
            details.insert(path, mediaDetails(*info));
        else if (m_edit.readError(path))
            details.insert(path, QStringLiteral("읽을 수 없는 파일"));
    }
    m_model->setDetails(details);
    QHash<QString, QString> pictures;
    for (const QString &path : files) {
        // A named copy, so the pointer passed to thumbnail stays valid during the call. Without
        // media info the picture is still asked for, with a null pointer.
        const std::optional<MediaInfo> info = m_edit.mediaInfo(path);
        if (m_thumbnails) {
            if (const auto image = m_thumbnails->thumbnail(path, info ? &*info : nullptr))
                pictures.insert(path, *image);
        }
    }
    m_model->setThumbnails(pictures);
    // With fewer than two files the button's own label says what is missing.
    const auto refusal = m_edit.refusal(EditOperation::merge);
    edit_parts::showRefusal(m_apply, m_refusal, files.size() >= 2 ? refusal : std::nullopt);
    // Has to follow showRefusal, which enables the button when it is given no reason. With one
    // file the reason is held back from the notice, so that call enables the button and this line
    // disables it again.
    m_apply->setEnabled(!refusal);
    m_reencode->setVisible(m_edit.mergeNeedsReencoding());
}
