// The resource-layer test library, opened once per test program.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "layer.h"
#include "platform/PeResourceReader.h"

// The first call opens the library; later calls share that reader.
inline const CPeResourceReader& LayerFixture()
{
    static CPeResourceReader reader = [] {
        CPeResourceReader r;
        r.Open(LAYER_FIXTURE_DIR "/layer.dll");
        return r;
    }();
    return reader;
}

// Returns a copy, so a test can cut or overwrite the bytes without changing the shared reader.
inline std::vector<uint8_t> FixtureBytes(uint16_t type, uint16_t id)
{
    auto bytes = LayerFixture().Bytes(type, id);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
