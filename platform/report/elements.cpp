// Elements, bands and device names.
#include "report/report.h"

#include <QImage>

#include <cctype>
#include <stdexcept>

namespace report {

void Element::wrongKind() const { throw std::logic_error("report element " + name + " is of another kind"); }

Picture Picture::fromData(const std::string& bytes)
{
    Picture p;
    if (bytes.empty()) return p;
    auto img = std::make_shared<QImage>();
    if (img->loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())) &&
        !img->isNull())
        p.image = std::move(img);
    return p;
}

Element& Band::add(Element e)
{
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

const char* deviceTypeName(DeviceType t)
{
    switch (t) {
    case DeviceType::Screen: return "Screen";
    case DeviceType::Printer: return "Printer";
    case DeviceType::PDFFile: return "PDFFile";
    }
    return "Screen";
}

std::optional<DeviceType> deviceTypeFromName(std::string_view n)
{
    auto eq = [&](std::string_view w) {
        if (w.size() != n.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(w[i])) != std::tolower(static_cast<unsigned char>(n[i])))
                return false;
        return true;
    };
    if (eq("Screen")) return DeviceType::Screen;
    if (eq("Printer")) return DeviceType::Printer;
    if (eq("PDFFile")) return DeviceType::PDFFile;
    return std::nullopt;
}

ScreenDevice::~ScreenDevice() = default;

} // namespace report
