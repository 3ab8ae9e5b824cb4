// The app kit as its host sees it: one description goes in, and the three centres come out. For the main thread.
#pragma once

#include "appkit/news/NewsCenter.h"
#include "appkit/usage/PingCenter.h"
#include "appkit/usage/UsageCenter.h"

namespace tavrin {

// An empty address switches its service off.
struct TavrinApp {
    std::string id;
    std::string name;
    std::string version;
    std::string build;
    std::string newsURL;
    std::string apiURL;  // usage statistics and failure reports
    std::string pingURL;
    std::map<std::string, std::string> trustedKeys;  // base64 public keys by their ids
    std::vector<std::string> linkHosts;
    std::string privacyPolicy;
    std::string statsDetail;    // what the app's statistics contain
    std::string reportsDetail;  // the label of the choice to offer reports
};

class TavrinService {
public:
    // The TAVRIN_* environment variables replace the description's addresses and the folders.
    explicit TavrinService(TavrinApp description);

    // Starts the three centres. Once for a process.
    void launch();
    // Never true without a usage service.
    bool asksConsent() const;
    // Opens a link in the browser if it passes the news rules.
    void open(const QUrl& link) const;

    const TavrinApp app;
    NewsCenter news;
    UsageCenter usage;
    PingCenter ping;
};

}  // namespace tavrin
