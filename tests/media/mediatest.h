#pragma once

// Helpers shared by the media layer's tests.

#include "fixtures.h"
#include "graphs.h"
#include "platform/media/filtergraph.h"
#include "platform/media/videorenderer.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace mediatest {

// A graph with a VMR-7 renderer that has rendered `fixture`, as the player builds it.
struct GraphFixture
{
    std::shared_ptr<media::FilterGraph> graph = media::FilterGraph::create();
    std::shared_ptr<media::VideoRenderer> renderer =
        media::VideoRenderer::create(media::VideoRendererKind::Vmr7);
    media::HResult rendered = media::E_FAIL;

    explicit GraphFixture(const QString& fixture = {})
    {
        graph->addFilter(renderer, QStringLiteral("Video Mix Renderer"));
        if (!fixture.isEmpty())
            rendered = graph->renderFile(fixturePath(fixture));
    }
};

} // namespace mediatest
