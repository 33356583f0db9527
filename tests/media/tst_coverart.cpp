// A sound file's cover without a pipeline: which of the tags' pictures is kept, that the same
// tags again are no change, and which bytes decode to a picture (broken, oversized and huge
// ones do not).
#include "platform/media/coverart_p.h"

#include <gst/tag/tag.h>

#include <QBuffer>
#include <QTest>

using namespace media;

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    image.save(&device, format);
    return bytes;
}

QByteArray solidPng(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, "PNG");
}

// The pictures of a tag list, in order: an image of that type, or (type -1) a preview image.
struct Picture
{
    int type;
    QColor colour;
};

// What a demuxer puts in its tags for each picture.
gst::SamplePtr pictureSample(const Picture& picture)
{
    const QByteArray bytes = solidPng(QSize(4, 4), picture.colour);
    const auto type = picture.type < 0 ? GST_TAG_IMAGE_TYPE_NONE : GstTagImageType(picture.type);
    return gst::SamplePtr(gst_tag_image_data_to_image_sample(
                              reinterpret_cast<const guint8*>(bytes.constData()), guint(bytes.size()), type),
                          gst::Ref::Adopt);
}

GstTagList* tagsWith(const QList<Picture>& pictures)
{
    GstTagList* tags = gst_tag_list_new(GST_TAG_TITLE, "a title", nullptr);
    for (const Picture& picture : pictures) {
        const gst::SamplePtr sample = pictureSample(picture);
        gst_tag_list_add(tags, GST_TAG_MERGE_APPEND, picture.type < 0 ? GST_TAG_PREVIEW_IMAGE : GST_TAG_IMAGE,
                         sample.get(), nullptr);
    }
    return tags;
}

struct TagsDeleter
{
    void operator()(GstTagList* tags) const { gst_tag_list_unref(tags); }
};
using TagsPtr = std::unique_ptr<GstTagList, TagsDeleter>;

} // namespace

Q_DECLARE_METATYPE(QList<Picture>)

class TestCoverArt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { gst::ensureInit(); }

    void picks_data()
    {
        QTest::addColumn<QList<Picture>>("pictures");
        QTest::addColumn<QColor>("kept"); // invalid: none
        const QColor red(Qt::red), green(Qt::green), blue(Qt::blue);
        QTest::newRow("one image") << QList<Picture>{{GST_TAG_IMAGE_TYPE_UNDEFINED, red}} << red;
        QTest::newRow("front cover after the back")
            << QList<Picture>{{GST_TAG_IMAGE_TYPE_BACK_COVER, red}, {GST_TAG_IMAGE_TYPE_FRONT_COVER, green}}
            << green;
        QTest::newRow("no front cover: the first")
            << QList<Picture>{{GST_TAG_IMAGE_TYPE_ARTIST, blue}, {GST_TAG_IMAGE_TYPE_BACK_COVER, red}}
            << blue;
        QTest::newRow("an image before the preview")
            << QList<Picture>{{-1, red}, {GST_TAG_IMAGE_TYPE_ARTIST, blue}} << blue;
        QTest::newRow("a preview alone") << QList<Picture>{{-1, red}} << red;
        QTest::newRow("none") << QList<Picture>{} << QColor();
    }

    void picks()
    {
        QFETCH(QList<Picture>, pictures);
        QFETCH(QColor, kept);
        CoverArtCatch cover;
        const TagsPtr tags(tagsWith(pictures));
        QCOMPARE(cover.noteTags(tags.get()), kept.isValid());
        const std::optional<QByteArray> bytes = cover.take();
        QCOMPARE(bytes.has_value(), kept.isValid());
        if (!kept.isValid())
            return;
        const QImage image = decodeCoverArt(*bytes);
        QCOMPARE(image.size(), QSize(4, 4));
        QCOMPARE(image.pixelColor(1, 1), kept);
        QVERIFY(!cover.take()); // taken
    }

    // Every sink posts the tags, and again with each update: one change for one picture.
    void keepsOnePicture()
    {
        CoverArtCatch cover;
        const TagsPtr first(tagsWith({{GST_TAG_IMAGE_TYPE_FRONT_COVER, Qt::red}}));
        QVERIFY(cover.noteTags(first.get()));
        QVERIFY(!cover.noteTags(first.get()));
        // A copy of the list shares the picture's buffer; a list made afresh holds the same bytes.
        const TagsPtr copy(gst_tag_list_copy(first.get()));
        QVERIFY(!cover.noteTags(copy.get()));
        const TagsPtr same(tagsWith({{GST_TAG_IMAGE_TYPE_FRONT_COVER, Qt::red}}));
        QVERIFY(!cover.noteTags(same.get()));
        // Tags without a picture (a bitrate update) leave it.
        const TagsPtr plain(tagsWith({}));
        QVERIFY(!cover.noteTags(plain.get()));
        QVERIFY(!cover.noteTags(nullptr));
        const std::optional<QByteArray> bytes = cover.take();
        QVERIFY(bytes);
        QCOMPARE(decodeCoverArt(*bytes).pixelColor(0, 0), QColor(Qt::red));
        // Another picture is a change; after a reset the first one is again.
        const TagsPtr other(tagsWith({{GST_TAG_IMAGE_TYPE_FRONT_COVER, Qt::green}}));
        QVERIFY(cover.noteTags(other.get()));
        cover.reset();
        QVERIFY(!cover.take());
        QVERIFY(cover.noteTags(first.get()));
        QVERIFY(cover.take());
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // invalid: no picture
        const QByteArray png = solidPng(QSize(64, 48), Qt::magenta);
        QImage photo(200, 100, QImage::Format_RGB32);
        photo.fill(Qt::cyan);
        QTest::newRow("PNG") << png << QSize(64, 48);
        QTest::newRow("JPEG") << encoded(photo, "JPEG") << QSize(200, 100);
        QTest::newRow("as wide as allowed")
            << solidPng(QSize(MaxCoverArtSide, 2), Qt::red) << QSize(MaxCoverArtSide, 2);
        QTest::newRow("wider") << solidPng(QSize(MaxCoverArtSide + 1, 2), Qt::red) << QSize();
        QTest::newRow("taller") << solidPng(QSize(2, MaxCoverArtSide + 1), Qt::red) << QSize();
        QTest::newRow("cut short") << png.left(png.size() / 2) << QSize();
        QTest::newRow("not a picture") << QByteArray("This is no picture at all.") << QSize();
        QTest::newRow("nothing") << QByteArray() << QSize();
        // A decoder reads a good picture from the front of these; they are still too many bytes.
        QTest::newRow("too many bytes") << png + QByteArray(MaxCoverArtBytes, '\0') << QSize();
    }

    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QImage image = decodeCoverArt(bytes);
        QCOMPARE(image.isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(image.size(), size);
    }
};

QTEST_GUILESS_MAIN(TestCoverArt)
#include "tst_coverart.moc"
