// The news document.
#pragma once

#include <vector>

#include "appkit/Common.h"
#include "base/RawValue.h"

namespace tavrin {

struct News {
    // The newest released version of the app.
    struct Latest {
        std::string version;
        std::optional<int64_t> build;
        std::string url;
        std::optional<std::string> minOS;

        bool operator==(const Latest&) const = default;
        static void fields(auto& self, auto& json) {
            json.required("version", self.version);
            json.optional("build", self.build);
            json.required("url", self.url);
            json.optional("min_os", self.minOS);
        }
    };

    enum class Kind { update, soon, notice, product };
    friend constexpr auto rawValues(Kind) { return std::array{"update", "soon", "notice", "product"}; }

    // Whether a message opens the drawer by itself.
    enum class Launch { quiet, openOnce, openUntilRead };
    friend constexpr auto rawValues(Launch) { return std::array{"quiet", "open_once", "open_until_read"}; }

    struct Button {
        std::string label;
        std::string url;

        bool operator==(const Button&) const = default;
        static void fields(auto& self, auto& json) {
            json.required("label", self.label);
            json.required("url", self.url);
        }
    };

    struct Image {
        std::string type;  // "png" or "jpeg"
        std::string data;  // base64
        std::string sha256;
        int64_t w = 0;
        int64_t h = 0;

        // None for a file of another type.
        static std::optional<Image> from(ByteView file);

        bool operator==(const Image&) const = default;
        static void fields(auto& self, auto& json) {
            json.required("type", self.type);
            json.required("data", self.data);
            json.required("sha256", self.sha256);
            json.required("w", self.w);
            json.required("h", self.h);
        }
    };

    // Who may see a message.
    struct Show {
        std::optional<std::string> belowVersion;
        std::optional<std::string> minVersion;
        std::optional<std::string> minOS;
        std::vector<std::string> lang{"*"};

        bool operator==(const Show&) const = default;
        static void fields(auto& self, auto& json) {
            json.optional("below_version", self.belowVersion);
            json.optional("min_version", self.minVersion);
            json.optional("min_os", self.minOS);
            json.required("lang", self.lang);
        }
    };

    struct Message {
        std::string id;
        Kind kind;
        Launch launch;
        std::string title;
        std::string text;
        std::vector<Button> buttons;
        std::optional<Image> image;
        Show show;
        std::optional<Time> from;
        std::optional<Time> until;

        bool operator==(const Message&) const = default;
        static void fields(auto& self, auto& json) {
            json.required("id", self.id);
            json.required("kind", self.kind);
            json.required("launch", self.launch);
            json.required("title", self.title);
            json.required("text", self.text);
            json.required("buttons", self.buttons);
            json.optional("image", self.image);
            json.required("show", self.show);
            json.optional("from", self.from);
            json.optional("until", self.until);
        }
    };

    // What a document may hold. Lengths are in characters as a reader sees them.
    struct Rules {
        std::vector<std::string> linkHosts;
        size_t maxMessages = 20;
        size_t maxTitle = 80;
        size_t maxText = 400;
        size_t maxLabel = 24;
        size_t maxImageBytes = 200'000;
        int64_t maxImageSide = 512;
    };

    int64_t format = 1;
    std::string app;
    int64_t serial = 0;  // counts the publications, so that an old package cannot be served again
    Time generated;
    int64_t ttl = 86400;  // seconds until the next fetch
    std::optional<Latest> latest;
    std::vector<Message> messages;

    // Every rule that the document breaks.
    std::vector<std::string> problems(const Rules& rules) const;

    bool operator==(const News&) const = default;
    static void fields(auto& self, auto& json) {
        json.required("format", self.format);
        json.required("app", self.app);
        json.required("serial", self.serial);
        json.required("generated", self.generated);
        json.required("ttl", self.ttl);
        json.optional("latest", self.latest);
        json.required("messages", self.messages);
    }
};

}  // namespace tavrin
