#pragma once
#include <array>
#include <string_view>

namespace vlx {

// The named filters and descreening kernels, as kernel texts for
// CImage::Convolve. Every caller (the panel's post-scan filter, the image
// window's filter menu) takes them from here.

enum class NamedFilter {
    Sharpen,
    Blur,
    FineDetail,
    CoarseDetail,
    NoiseReduction,
    Relief,
    Edges,
    Laplace,
};

struct FilterEntry {
    NamedFilter filter;
    int panelCommand;   // the panel's filter menu
    int windowCommand;  // the image window's "Filtres" menu
    int labelString;    // its name in the panel's summary
    std::string_view kernel;
};

inline constexpr std::array<FilterEntry, 8> kNamedFilters{{
    {NamedFilter::Sharpen, 32866, 32869, 1116, "3,0,3, -1,0,-1, 0,7,0, -1,0,-1"},
    {NamedFilter::Blur, 32860, 32870, 1117, "14,0,3, 1,2,1, 2,2,2, 1,2,1"},
    {NamedFilter::FineDetail, 32867, 32871, 1118, "2,0,3, 0,-2,0, -2,10,-2, 0,-2,0"},
    {NamedFilter::CoarseDetail, 32862, 32872, 1119, "1,0,3,\t-1,-1,-1, -1,9,-1, -1,-1,-1"},
    {NamedFilter::NoiseReduction, 32868, 32873, 1120,
     "15,0,5, 0,0,-1,0,0, 0,0,3,0,0, -1,3,7,3,-1, 0,0,3,0,0, 0,0,-1,0,0"},
    {NamedFilter::Relief, 32863, 32874, 1121, "1,128,3, -1,0,0, 0,0,0, 0,0,1"},
    {NamedFilter::Edges, 32864, 32875, 1122, "1,0,3, -1,-1,-1, -1,8,-1, -1,-1,-1"},
    {NamedFilter::Laplace, 32865, 32876, 1123,
     "1,0,5, 1,1,1,1,1, 1,1,1,1,1, 1,1,-24,1,1, 1,1,1,1,1, 1,1,1,1,1"},
}};

inline constexpr std::string_view FilterKernel(NamedFilter filter) {
    return kNamedFilters[static_cast<size_t>(filter)].kernel;
}

// Descreening ("Détramage") levels: 0 applies nothing; labels 1113-1115.
inline constexpr int kDescreenLevels = 4;
// Level n (1-3) is labelled by string kDescreenLabelString + n.
inline constexpr int kDescreenLabelString = 1112;
inline constexpr std::array<std::string_view, kDescreenLevels> kDescreenKernels{{
    {},
    "10,0,3, 1,1,1, 1,2,1, 1,1,1",
    "26,0,5, 1,1,1,1,1, 1,1,1,1,1, 1,1,2,1,1, 1,1,1,1,1, 1,1,1,1,1",
    "52,0,7, 1,1,1,1,1,1,1, 1,1,1,1,1,1,1, 1,1,1,1,1,1,1, 1,1,1,4,1,1,1, "
    "1,1,1,1,1,1,1, 1,1,1,1,1,1,1, 1,1,1,1,1,1,1",
}};

}  // namespace vlx
