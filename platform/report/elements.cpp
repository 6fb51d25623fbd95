// Elements and bands.
#include "report/elements.h"

#include <QImage>

#include <stdexcept>

namespace report {

// Builds pictures from encoded bytes, stores a band's elements and finds them by name, with a
// failed lookup or a wrong kind ending in an exception.
void Element::wrongKind() const { throw std::logic_error("report element " + name + " is of another kind"); }

Picture Picture::fromData(const std::string& bytes)
{
    Picture p;
    if (bytes.empty()) return p;
    auto img = std::make_shared<QImage>();
    // Bytes that cannot be decoded leave the picture empty, the same result as no bytes.
    if (img->loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())) &&
        !img->isNull())
        p.image = std::move(img);
    return p;
}

Element& Band::add(Element e)
{
    // Appending to a deque keeps references handed out earlier valid.
    elements_.push_back(std::move(e));
    return elements_.back();
}

Element* Band::find(std::string_view name)
{
    for (auto& e : elements_)
        if (e.name == name) return &e;
    return nullptr;
}

Element& Band::operator[](std::string_view name)
{
    if (Element* e = find(name)) return *e;
    throw std::out_of_range("report element not found: " + std::string(name));
}

} // namespace report
