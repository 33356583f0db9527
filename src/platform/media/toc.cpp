/*
 * Flattens a GStreamer table of contents into a list of chapters and keeps the latest table until
 * its chapters are taken. Noting a table stores a reference and sets a flag under the mutex;
 * taking clears the flag, so a second take without news gives nothing. The tree walk shares one
 * count of entries and one list through all its levels.
 */
#include "platform/media/toc_p.h"

#include "platform/media/chapters_p.h"

#include <cstring>

namespace media {

namespace {

constexpr int MaxTocDepth = 8;
constexpr int MaxTocEntries = 4 * MaxChapters;

// UI thread, for every function of the walk: the table is no longer written once reported.
struct Walk
{
    int looked = 0; // entries looked at
    std::vector<Chapter> chapters;
};

QString titleOf(const GstTocEntry* entry)
{
    const GstTagList* tags = gst_toc_entry_get_tags(entry);
    const gchar* title = nullptr;
    // The title is only peeked at: it belongs to the tag list and is not freed here.
    if (!tags || !gst_tag_list_peek_string_index(tags, GST_TAG_TITLE, 0, &title) || !title)
        return {};
    // Enough bytes for the longest title kept, in any characters.
    const size_t bytes = strnlen(title, 4 * size_t(MaxChapterTitleChars));
    return chapterTitle(QString::fromUtf8(title, qsizetype(bytes)));
}

void walkEntries(GList* entries, int depth, Walk& walk);

// Sub-chapters are added first, then the chapter decides on its own line. Starting at 0 s with
// parts at 0 and 300 s it adds none; with parts at 60 and 300 s it goes in before them.
void walkChapter(const GstTocEntry* entry, int depth, Walk& walk)
{
    const size_t first = walk.chapters.size();
    if (depth < MaxTocDepth)
        walkEntries(gst_toc_entry_get_sub_entries(entry), depth + 1, walk);
    gint64 start = -1, stop = -1;
    // Without a usable start the chapter has no line, but its sub-chapters stay.
    if (!gst_toc_entry_get_start_stop_times(entry, &start, &stop) || start < 0)
        return;
    const double seconds = double(start) / GST_SECOND;
    for (size_t i = first; i < walk.chapters.size(); ++i)
        if (walk.chapters[i].start <= seconds + 1e-6)
            return; // its sub-chapters cover it from its start
    const double end = stop > start ? double(stop) / GST_SECOND : -1.0;
    // Before its sub-chapters, as the file lists it.
    walk.chapters.insert(walk.chapters.begin() + qsizetype(first), Chapter{seconds, end, titleOf(entry)});
}

void walkEntries(GList* entries, int depth, Walk& walk)
{
    std::vector<const GstTocEntry*> sequence, alternatives;
    for (GList* item = entries; item && walk.looked < MaxTocEntries; item = item->next, ++walk.looked) {
        const auto* entry = static_cast<const GstTocEntry*>(item->data);
        if (!entry)
            continue;
        if (gst_toc_entry_is_alternative(entry))
            alternatives.push_back(entry);
        else if (gst_toc_entry_is_sequence(entry))
            sequence.push_back(entry);
    }
    for (const GstTocEntry* entry : sequence)
        walkChapter(entry, depth, walk);
    // Alternatives count only at a level without sequence entries.
    if (!sequence.empty() || depth >= MaxTocDepth)
        return;
    // Editions are other cuts of the same file: one list, the first that has chapters.
    const size_t before = walk.chapters.size();
    for (const GstTocEntry* entry : alternatives) {
        walkEntries(gst_toc_entry_get_sub_entries(entry), depth + 1, walk);
        if (walk.chapters.size() > before)
            return;
    }
}

} // namespace

std::vector<Chapter> chaptersFromToc(const GstToc* toc)
{
    if (!toc)
        return {};
    Walk walk;
    walkEntries(gst_toc_get_entries(toc), 0, walk);
    return std::move(walk.chapters);
}

bool TocCatch::note(GstToc* toc, bool updated)
{
    if (!toc)
        return false;
    std::lock_guard lock(m_mutex);
    // The same table from another sink is no news unless it is marked as an update.
    if (toc == m_toc.get() && !updated)
        return false;
    m_toc = TocPtr(toc, gst::Ref::Add);
    m_changed = true;
    return true;
}

std::optional<std::vector<Chapter>> TocCatch::take()
{
    TocPtr toc;
    {
        std::lock_guard lock(m_mutex);
        if (!m_changed)
            return std::nullopt;
        m_changed = false;
        // Copied under the lock and walked outside it, so streaming threads do not wait for the
        // walk and a new table cannot free this one.
        toc = m_toc;
    }
    return chaptersFromToc(toc.get());
}

void TocCatch::reset()
{
    std::lock_guard lock(m_mutex);
    m_toc.reset();
    m_changed = false;
}

} // namespace media
