#pragma once

#include <QUrl>

namespace velkaro {

// The desktop shell: opens an address in the user's browser or viewer.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace velkaro
