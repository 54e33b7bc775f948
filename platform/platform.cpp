// Anchor of the shared platform library; its code comes from the layer libraries.
