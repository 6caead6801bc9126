#pragma once

#include <QByteArray>

// The CRC-32 of zip entries and PNG chunks (polynomial 0xEDB88320), for the
// fixtures that write those files byte by byte.
inline quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
