// Anchor of the resource library: the texts themselves are embedded by qt_add_resources.
