#pragma once

#include "platform/media/gst_p.h"
#include "platform/media/player.h"

#include <mutex>
#include <optional>
#include <vector>

namespace media {

using TocPtr = gst::Handle<GstToc, gst::MiniObjectTraits<GstToc>>;

// The chapters of a table of contents (Matroska's, from matroskademux), untidy (tidyChapters).
// Editions and other alternatives: the first that has chapters. A chapter with sub-chapters
// gives them, and a line of its own only for the part before the first of them. At most a few
// thousand entries are looked at and eight levels deep, whatever the file holds.
std::vector<Chapter> chaptersFromToc(const GstToc* toc);

// The table of contents the pipeline's elements report, caught as it passes. Streaming threads
// note it; the UI thread takes its chapters when it changed.
class TocCatch
{
public:
    // Any thread. Keeps `toc`; true when it is another than the one kept, or an update of it
    // (the UI thread is then to be woken). Every sink reports the same table again.
    bool note(GstToc* toc, bool updated);
    // UI thread. The kept table's chapters, when it changed since the last take.
    std::optional<std::vector<Chapter>> take();
    // Any thread. Forgets the table (the file went).
    void reset();

private:
    std::mutex m_mutex;
    TocPtr m_toc;
    bool m_changed = false;
};

} // namespace media
