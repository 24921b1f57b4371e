# The canvas font tests look at fontconfig's current configuration directly.
target_link_libraries(platform_test_canvas_text PRIVATE Fontconfig::Fontconfig)
