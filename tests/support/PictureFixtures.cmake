# The one writer of test and benchmark pictures, for the tests, the fuzz seed
# maker and the benchmarks (each may be built without the others).
include_guard(GLOBAL)
add_library(kalivue_picture_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/PictureFixtures.cpp)
target_include_directories(kalivue_picture_fixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kalivue_picture_fixtures PRIVATE JPEG::JPEG GIF::GIF)
