/*
 * Shows one news message as a box: the kind and an unread dot on top, then the picture beside the
 * words and link buttons. The constructor builds all of it from the message and keeps only the
 * actions, so a change of text or read state needs a new card. A press on the card runs clicked,
 * and a link button runs open.
 */
#include "appkit/views/NewsCard.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include "appkit/Http.h"
#include "appkit/news/NewsChecks.h"

namespace tavrin {
namespace {

constexpr double cornerRadius = 9;

BoxStyle cardStyle(News::Kind kind) {
    const QColor border = kind == News::Kind::update ? color(Tone::accent, 0.7) : color(Tone::secondary, 0.25);
    return {cornerRadius, color(Tone::textBackground), border};
}

// Null for a picture that breaks the rules or does not decode.
QWidget* pictureView(const std::optional<News::Image>& image) {
    constexpr int side = 44;
    constexpr int sharpness = 2;
    if (!image || NewsImages::problem(*image, {})) return nullptr;
    const QImage decoded = QImage::fromData(QByteArray::fromBase64(image->data.c_str()), image->type.c_str());
    if (decoded.isNull()) return nullptr;

    // Scaled to 88 pixels and shown at a pixel ratio of 2, so it covers 44. A 200 by 100 picture
    // becomes 88 by 44 pixels and shows as 44 by 22.
    const QImage fitted = decoded.scaled(QSize(side, side) * sharpness, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap rounded(fitted.size());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    // The black box is only a mask: SourceIn keeps the picture where the box is opaque, which
    // rounds its corners. The radius is doubled like the picture, 18 pixels for 9 on screen.
    paintBox(painter, rounded.rect(), {cornerRadius * sharpness, Qt::black});
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawImage(0, 0, fitted);
    painter.end();
    rounded.setDevicePixelRatio(sharpness);

    auto* view = new QLabel;
    view->setPixmap(rounded);
    view->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    view->setFixedWidth(side);
    return view;
}

}  // namespace

NewsCard::NewsCard(const News::Message& message, bool read, Actions actions)
    : Box(cardStyle(message.kind), inset(10, column(4))), actions_(std::move(actions)) {
    QBoxLayout* words = column(4, {paragraph(message.title, {TextSize::callout, Tone::primary, QFont::DemiBold}),
                                   paragraph(message.text, {TextSize::callout})});
    if (!message.buttons.empty()) words->addLayout(linkButtons(message));
    QLabel* kind = label(kindLabel(message.kind), {TextSize::caption, Tone::secondary, QFont::DemiBold});
    layout()->addWidget(holder(row(6, {read ? nullptr : dot(7, Tone::accent), kind, stretch})));
    layout()->addWidget(holder(row(10, {pictureView(message.image), words})));

    axName(this, message.title, message.id);
    if (!read) return;
    auto* faded = new QGraphicsOpacityEffect(this);
    faded->setOpacity(0.65);
    setGraphicsEffect(faded);
}

QLayout* NewsCard::linkButtons(const News::Message& message) {
    QBoxLayout* buttons = inset({0, 2, 0, 0}, row(6));
    for (const News::Button& link : message.buttons) {
        // The URL is captured by value, so the handler does not depend on the message. If it is
        // not valid the button still appears, but a click does nothing.
        QPushButton* control = button(link.label, [this, url = strictUrl(link.url)] {
            if (url.isValid()) actions_.open(url);
        });
        // Counted before this button is added, so only the first button of an update is tinted.
        const bool tinted = message.kind == News::Kind::update && buttons->count() == 0;
        tavrin::setStyle(control, {TextSize::caption, tinted ? Tone::accent : Tone::primary});
        setHelp(control, link.url);
        buttons->addWidget(control);
    }
    buttons->addStretch();
    return buttons;
}

std::string_view NewsCard::kindLabel(News::Kind kind) {
    constexpr std::string_view labels[] = {"Update", "Coming soon", "Notice", "From the maker"};
    // Indexed by the kind's numeric value: the labels must stay in the order of News::Kind, and a
    // new kind needs an entry here.
    return labels[static_cast<size_t>(kind)];
}

void NewsCard::mousePressEvent(QMouseEvent*) { actions_.clicked(); }

}  // namespace tavrin
