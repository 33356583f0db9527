/*
 * Collects subtitle cues as timed text, decides which track shows and paints the text. Cues reach
 * a track either through pad events and buffers, where a segment must come before the buffers it
 * times, or from the SubStation reader; both ways end in one list sorted by start, guarded by the
 * track's mutex. A new cue, track, choice or delay posts an event to the target of the waker that
 * the set shares with its tracks. Text for a frame is asked of the set, which takes off the delay
 * before it searches the chosen track.
 */
#include "platform/media/subtitles_p.h"

#include <gst/app/gstappsink.h>

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace media {

void StreamDetails::noteEvent(GstEvent* event)
{
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_STREAM_START: {
        GstStreamFlags flags = GST_STREAM_FLAG_NONE;
        gst_event_parse_stream_flags(event, &flags);
        std::lock_guard lock(m_mutex);
        m_default = (flags & GST_STREAM_FLAG_SELECT) != 0;
        break;
    }
    case GST_EVENT_TAG: {
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        gchar* language = nullptr;
        gchar* title = nullptr;
        gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_CODE, &language);
        gst_tag_list_get_string(tags, GST_TAG_TITLE, &title);
        // The tag list hands out copies, which these owners free on leaving the case.
        const gst::CharPtr ownLanguage(language), ownTitle(title);
        std::lock_guard lock(m_mutex);
        // "und" is the code for an undetermined language. A tag event replaces just the values it
        // carries, so a language or title learnt earlier stays.
        if (language && g_strcmp0(language, "und") != 0)
            m_language = QString::fromUtf8(language);
        if (title)
            m_title = QString::fromUtf8(title);
        break;
    }
    default:
        break;
    }
}

QString StreamDetails::language() const
{
    std::lock_guard lock(m_mutex);
    return m_language;
}

QString StreamDetails::title() const
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

bool StreamDetails::isDefault() const
{
    std::lock_guard lock(m_mutex);
    return m_default;
}

QEvent::Type SubtitleWaker::eventType()
{
    // Registered on the first call and the same number from then on; the static's initialisation
    // is safe from several threads at once.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void SubtitleWaker::setTarget(QObject* target)
{
    std::lock_guard lock(m_mutex);
    m_target = target;
}

// Any thread. Posting under the lock: the target clears itself before it goes away.
void SubtitleWaker::wake()
{
    std::lock_guard lock(m_mutex);
    if (m_target)
        QCoreApplication::postEvent(m_target, new QEvent(eventType()));
}

// Keeps the list sorted by start, which textAt's search relies on. False also for a cue with no
// text or no length.
bool SubtitleTrack::add(gint64 start, gint64 end, const QString& text)
{
    if (end <= start || text.isEmpty())
        return false;
    std::shared_ptr<SubtitleWaker> waker;
    {
        std::lock_guard lock(m_mutex);
        // The first cue that starts at or after `start`, so cues with the same start follow from
        // here on. With starts 1, 3, 3, 5 a new 3 goes in at index 1, ahead of its equals.
        auto it = std::lower_bound(m_cues.begin(), m_cues.end(), start,
                                   [](const Cue& cue, gint64 t) { return cue.start < t; });
        // Start and text make a duplicate; the end is not compared, so the cue that came first
        // keeps its own.
        for (auto same = it; same != m_cues.end() && same->start == start; ++same)
            if (same->text == text)
                return false;
        m_cues.insert(it, Cue{start, end, text});
        // Copied under the lock and woken after it, so the waker's mutex is not taken inside the
        // track's, and the waker lives through the call even if setWaker replaces it.
        waker = m_waker;
    }
    if (waker)
        waker->wake();
    return true;
}

QString SubtitleTrack::textAt(gint64 time) const
{
    std::lock_guard lock(m_mutex);
    QString text;
    // Cues are few and overlap rarely: the ones that started by `time` and have not ended.
    const auto last = std::upper_bound(m_cues.begin(), m_cues.end(), time,
                                       [](gint64 t, const Cue& cue) { return t < cue.start; });
    // The ends are not sorted, so the search begins at the front: a long early cue may outlast
    // later ones. The end is exclusive: a cue from 2 s to 4 s shows at 2 s and no longer at 4 s.
    for (auto it = m_cues.begin(); it != last; ++it)
        if (it->end > time) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += it->text;
        }
    return text;
}

int SubtitleTrack::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_cues.size());
}

void SubtitleTrack::setWaker(std::shared_ptr<SubtitleWaker> waker)
{
    std::lock_guard lock(m_mutex);
    m_waker = std::move(waker);
}

void SubtitleTrack::setMarkup(bool markup)
{
    std::lock_guard lock(m_mutex);
    m_markup = markup;
}

// Streaming thread.
void SubtitleTrack::noteEvent(GstEvent* event)
{
    // The details have a mutex of their own, so this comes before the track's is taken.
    m_details.noteEvent(event);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        std::lock_guard lock(m_mutex);
        // Copied, as the parsed segment belongs to the event; noteBuffer turns buffer times into
        // stream times with it.
        gst_segment_copy_into(segment, &m_segment);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        // Without caps or a format field this is null, which g_strcmp0 accepts; the text then
        // counts as plain.
        const gchar* format = caps && gst_caps_get_size(caps) > 0
                                  ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "format")
                                  : nullptr;
        setMarkup(g_strcmp0(format, "pango-markup") == 0);
    }
}

// Streaming thread.
void SubtitleTrack::noteBuffer(GstBuffer* buffer)
{
    // Both are needed, as the cue's end is its time plus its duration.
    if (!GST_BUFFER_PTS_IS_VALID(buffer) || !GST_BUFFER_DURATION_IS_VALID(buffer))
        return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    // Takes a copy by length, so the buffer can be unmapped at once and the text needs no closing
    // zero.
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
    gst_buffer_unmap(buffer, &map);
    guint64 start = 0, end = 0;
    bool markup;
    {
        // A seek's segment starts at its target, and the cue that began before it (sent from
        // the keyframe before) lies outside: its time is taken all the same, as it covers the
        // target, or a time a subtitle delay asks for.
        std::lock_guard lock(m_mutex);
        // The segment starts zeroed, which is not the time format: buffers that come before a
        // segment event are dropped here.
        if (m_segment.format != GST_FORMAT_TIME)
            return;
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        // The "full" call also converts positions outside the segment, where the plain one gives
        // none. It returns 1 for a time from zero up, -1 for a negative one and 0 on failure, so a
        // cue that starts before zero is dropped.
        if (gst_segment_to_stream_time_full(&m_segment, GST_FORMAT_TIME, pts, &start) != 1 ||
            gst_segment_to_stream_time_full(&m_segment, GST_FORMAT_TIME, pts + GST_BUFFER_DURATION(buffer),
                                            &end) != 1)
            return;
        markup = m_markup;
    }
    if (markup)
        text = plainFromMarkup(text);
    // A cue of nothing but white space becomes empty here, and add refuses it.
    text = text.trimmed();
    text.remove(QLatin1Char('\r'));
    add(gint64(start), gint64(end), text);
}

// Tags go before entities are decoded; the other way round, "&lt;i&gt;" would become a tag and
// vanish instead of showing as "<i>".
QString plainFromMarkup(const QString& markup)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // SubStation override blocks that reach us unparsed, and its hard line breaks.
    static const QRegularExpression overrides(QStringLiteral("\\{\\\\[^}]*\\}"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QString text = markup;
    text.remove(tag);
    text.remove(overrides);
    text.replace(QLatin1String("\\N"), QLatin1String("\n"));
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    auto it = numeric.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the last match and this one. The result is built apart because
        // the matches' positions hold for `text` as it stands.
        out += QStringView(text).mid(pos, m.capturedStart() - pos);
        bool ok = false;
        // The "x" picks the base: "&#65;" and "&#x41;" both give "A".
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        // A number that does not parse, is zero or lies past Unicode's last code point adds
        // nothing; the reference is dropped all the same, as `pos` moves behind it.
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1);
        }
        pos = m.capturedEnd();
    }
    out += QStringView(text).mid(pos);
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&nbsp;"), QString(QChar(0xA0)));
    // Last, so that "&amp;lt;" ends as "&lt;"; done first, it would be decoded a second time into
    // "<".
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

namespace {

// Streaming thread: the parser's events and buffers go into the track before the sink sees them.
GstPadProbeReturn recordFileData(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& track = *static_cast<SubtitleTrack*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)
        track.noteBuffer(GST_PAD_PROBE_INFO_BUFFER(info));
    else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM)
        track.noteEvent(GST_PAD_PROBE_INFO_EVENT(info));
    // Lets the data go on to the sink, whose end of stream loadSubtitleFile waits for.
    return GST_PAD_PROBE_OK;
}

// "H:MM:SS.cc" in nanoseconds; -1 when it is not one.
gint64 subStationTime(QStringView text)
{
    const QList<QStringView> parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    bool okH = false, okM = false, okS = false;
    const int hours = parts[0].toInt(&okH);
    const int minutes = parts[1].toInt(&okM);
    const double seconds = parts[2].toDouble(&okS);
    if (!okH || !okM || !okS)
        return -1;
    // "0:01:02.50" is (0 * 60 + 1) * 60 + 2.5 = 62.5 s, so 62500000000.
    return gint64(std::llround(((hours * 60.0 + minutes) * 60.0 + seconds) * 1e9));
}

} // namespace

// subparse in GStreamer 1.22 refuses SubStation Alpha files (it reads only what ssaparse gets
// from a container, one event at a time): their events are read here.
bool readSubStationAlpha(const QByteArray& data, SubtitleTrack& track)
{
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (!text.contains(QLatin1String("[Script Info]"), Qt::CaseInsensitive))
        return false;
    // Takes out every closed brace block, where plainFromMarkup takes just those that begin with a
    // backslash.
    static const QRegularExpression overrides(QStringLiteral("\\{[^}]*\\}"));
    bool inEvents = false;
    int startField = 1, endField = 2, fields = 10; // the standard Format line
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Also takes off the carriage return of Windows line ends.
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEvents = line.compare(QLatin1String("[Events]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // Style sections have Format lines too, which must not change the field positions of the
        // events.
        if (!inEvents)
            continue;
        if (line.startsWith(QLatin1String("Format:"), Qt::CaseInsensitive)) {
            const QList<QStringView> names = line.mid(7).split(QLatin1Char(','));
            fields = int(names.size());
            for (int i = 0; i < fields; ++i) {
                if (names[i].trimmed().compare(QLatin1String("Start"), Qt::CaseInsensitive) == 0)
                    startField = i;
                else if (names[i].trimmed().compare(QLatin1String("End"), Qt::CaseInsensitive) == 0)
                    endField = i;
            }
        } else if (line.startsWith(QLatin1String("Dialogue:"), Qt::CaseInsensitive)) {
            // The text is the last field and may hold commas itself.
            const QStringView rest = line.mid(9);
            const QList<QStringView> values = rest.split(QLatin1Char(','));
            // Having at least `fields` values means the commas the loop below steps over are
            // there; otherwise indexOf would give -1 and send it back to the start.
            if (values.size() < fields)
                continue;
            qsizetype textStart = 0;
            // Steps past the first `fields` - 1 commas. With ten fields,
            // "0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Yes, sir" is cut after the ninth, which
            // leaves "Yes, sir".
            for (int i = 0; i < fields - 1; ++i)
                textStart = rest.indexOf(QLatin1Char(','), textStart) + 1;
            QString cue = rest.mid(textStart).toString();
            cue.remove(overrides);
            // Any case, so the soft break "\n" becomes a line break like the hard "\N".
            cue.replace(QLatin1String("\\N"), QLatin1String("\n"), Qt::CaseInsensitive);
            cue.replace(QLatin1String("\\h"), QLatin1String(" "));
            track.add(subStationTime(values[startField]), subStationTime(values[endField]), cue.trimmed());
        }
    }
    // True even when no cue was found: the data is of this format, and the caller judges by the
    // track's size.
    return true;
}

// The marks are looked at first, as the bytes FF and FE do not occur in valid UTF-8 and marked
// UTF-16 would fall through to CP932. Plain ASCII passes as UTF-8.
const char* subtitleCharset(const QByteArray& data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return "UTF-8";
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        return "UTF-16";
    return g_utf8_validate(data.constData(), data.size(), nullptr) ? "UTF-8" : "CP932";
}

bool loadSubtitleFile(const QString& path, SubtitleTrack& track)
{
    gst::ensureInit();
    QFile file(path);
    // Subtitles are text: a file this large is something else.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return false;
    const QByteArray data = file.readAll();
    file.close();
    const char* charset = subtitleCharset(data);
    QByteArray utf8 = data;
    if (qstrcmp(charset, "UTF-8") != 0) {
        gsize written = 0;
        const gst::CharPtr converted(
            g_convert(data.constData(), data.size(), "UTF-8", charset, nullptr, &written, nullptr));
        // Null when the bytes do not fit the character set; the raw bytes are then used as they
        // are.
        if (converted)
            utf8 = QByteArray(converted.get(), qsizetype(written));
    }
    if (readSubStationAlpha(utf8, track))
        return track.size() > 0;
    // subparse finds the file's format itself and gives text with pango markup; text that is not
    // UTF-8 it reads in the character set given (else in ISO-8859-15).
    gst::ElementPtr pipeline(gst_pipeline_new(nullptr), gst::Ref::Sink);
    gst::ElementPtr source = gst::makeElement("filesrc");
    gst::ElementPtr parser = gst::makeElement("subparse");
    gst::ElementPtr sink = gst::makeElement("fakesink");
    if (!source || !parser || !sink)
        return false;
    g_object_set(source.get(), "location", QFile::encodeName(path).constData(), nullptr);
    g_object_set(parser.get(), "subtitle-encoding", charset, nullptr);
    // Without "sync" the sink does not hold each cue back until its time on the clock, so a whole
    // film's cues run through at reading speed. Without "async" the state change does not wait for
    // a first buffer.
    g_object_set(sink.get(), "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), parser.get(), sink.get(), nullptr);
    if (!gst_element_link_many(source.get(), parser.get(), sink.get(), nullptr))
        return false;
    // The track outlives the pipeline's streaming (stopped below before this returns): no
    // counted reference.
    const gst::PadPtr input(gst_element_get_static_pad(sink.get(), "sink"), gst::Ref::Adopt);
    // In place before the pipeline starts, so that the caps and segment events, which noteBuffer
    // depends on, are not missed.
    gst_pad_add_probe(input.get(),
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      recordFileData, &track, nullptr);
    // Declared after the pipeline's handle and so destroyed before it: on each return from here
    // on, the elements are stopped before the last reference can go.
    struct Stop
    {
        GstElement* pipeline;
        ~Stop() { gst_element_set_state(pipeline, GST_STATE_NULL); }
    } stop{pipeline.get()};
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    const gst::BusPtr bus(gst_element_get_bus(pipeline.get()), gst::Ref::Adopt);
    // Null after five seconds without an end or an error. The call then gives false, though cues
    // read by then stay in the track.
    const gst::MessagePtr message(
        gst_bus_timed_pop_filtered(bus.get(), 5 * GST_SECOND,
                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)),
        gst::Ref::Adopt);
    // The end of stream follows the last buffer through the probed pad, so the track is complete
    // by now.
    return message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS && track.size() > 0;
}

SubtitleSet::SubtitleSet() : m_waker(std::make_shared<SubtitleWaker>()) {}

// Cues read before the track had a waker woke nobody; the wake here makes up for them.
void SubtitleSet::addTrack(std::shared_ptr<SubtitleTrack> track)
{
    track->setWaker(m_waker);
    m_tracks.push_back(std::move(track));
    m_waker->wake();
}

int SubtitleSet::selected() const
{
    // A choice of -1 counts too: subtitles turned off stay off when a default stream is added
    // later.
    if (m_choice)
        return *m_choice;
    int first = -1, firstFile = -1;
    for (int i = 0; i < int(m_tracks.size()); ++i) {
        const SubtitleTrack& track = *m_tracks[size_t(i)];
        if (track.file().isEmpty()) {
            // Worked out anew at each call, as the flag may arrive after the track was added. With
            // a file at 0, a stream at 1 and a default stream at 2 the answer is 2; without the
            // default it is 1.
            if (track.details().isDefault())
                return i;
            if (first < 0)
                first = i;
        } else if (firstFile < 0) {
            firstFile = i;
        }
    }
    return first >= 0 ? first : firstFile;
}

void SubtitleSet::select(int index)
{
    // An index out of range means none and is kept as a choice.
    m_choice = index >= 0 && index < int(m_tracks.size()) ? index : -1;
    m_waker->wake();
}

// The window finds the cue again for the frame on show when woken: a paused picture shows
// the cue of the new time at once.
void SubtitleSet::setDelay(gint64 delay)
{
    if (delay == m_delay)
        return;
    m_delay = delay;
    m_waker->wake();
}

QString SubtitleSet::textAt(gint64 time) const
{
    const int index = selected();
    // With a delay of 0.5 s, a frame at 10 s gets the text of 9.5 s, so a cue that starts at 10 s
    // first shows at 10.5 s.
    return index >= 0 ? m_tracks[size_t(index)]->textAt(time - m_delay) : QString();
}

void SubtitlePainter::paint(QPainter& painter, const QRect& picture, const QString& text, qreal dpr)
{
    if (text.isEmpty() || picture.height() < 8)
        return;
    // Whatever the image depends on is compared here; anything new that changes its look must join
    // the test, or an old image is shown. The picture's position is left out, as it matters just
    // for the final draw.
    if (text != m_text || picture.size() != m_pictureSize || m_image.devicePixelRatio() != dpr) {
        m_text = text;
        m_pictureSize = picture.size();
        QFont font;
        // The image is built in device pixels: a picture 1080 high gives 64.8, so 65, at a ratio
        // of 1, and 130 at 2.
        font.setPixelSize(std::max(6, int(std::lround(picture.height() * 0.06 * dpr))));
        font.setWeight(QFont::DemiBold);
        const qreal outline = std::max(2.0, font.pixelSize() / 8.0);
        const qreal maxWidth = picture.width() * dpr * 0.9;
        QPainterPath path;
        qreal y = 0;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // Set before the next line is created, since the width decides where this line
                // ends and the next begins.
                line.setLineWidth(maxWidth);
                const QString part = paragraph.mid(line.textStart(), line.textLength()).trimmed();
                QPainterPath linePath;
                linePath.addText(0, 0, font, part);
                const QRectF bounds = linePath.boundingRect();
                const QFontMetricsF metrics(font);
                // `y` is the baseline the glyphs stand on: the ascent goes before a line, the
                // descent and leading after it.
                y += metrics.ascent();
                // Each line is centred on x = 0 by its own outline, which centres lines of
                // different widths on one another.
                path.addPath(linePath.translated(-bounds.center().x(), y));
                y += metrics.descent() + metrics.leading();
            }
            layout.endLayout();
        }
        // The stroke reaches past the glyphs by the outline's width; the two extra pixels below
        // leave a clear one on each side for rounding and smoothing.
        const QRectF bounds = path.boundingRect().adjusted(-outline, -outline, outline, outline);
        m_image = QImage(bounds.size().toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-bounds.topLeft() + QPointF(1, 1));
        // The stroke lies half inside the glyphs, hence the doubled width; the white fill comes
        // second and covers that inner half.
        p.strokePath(path,
                     QPen(QColor(0, 0, 0, 230), outline * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(path, Qt::white);
        p.end();
        // Set after painting: a painter on an image with a ratio scales its coordinates, and the
        // path is in device pixels already.
        m_image.setDevicePixelRatio(dpr);
    }
    const QSizeF size = m_image.deviceIndependentSize();
    // QRect's bottom() is the last row inside, hence the 1. For a picture 1000 high at the top of
    // the window the image ends at 999 + 1 - 50 = 950.
    const QPointF at(picture.center().x() + 0.5 - size.width() / 2,
                     picture.bottom() + 1 - picture.height() * 0.05 - size.height());
    painter.drawImage(at, m_image);
}

} // namespace media
