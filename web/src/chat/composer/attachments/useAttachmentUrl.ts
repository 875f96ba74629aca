import { useCallback, useEffect, useRef, useState } from 'react';
import { attachmentObjectUrl } from './attachmentFiles';

/** True once the element has been on screen; it never turns false again, so each view fetches once. */
export function useInView(): [(el: Element | null) => void, boolean] {
  const [visible, setVisible] = useState(() => typeof IntersectionObserver === 'undefined');
  const observer = useRef<IntersectionObserver | null>(null);

  const ref = useCallback((el: Element | null) => {
    observer.current?.disconnect();
    observer.current = null;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const next = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) {
        next.disconnect();
        if (observer.current === next) observer.current = null;
        setVisible(true);
      }
    });
    observer.current = next;
    next.observe(el);
  }, []);

  useEffect(
    () => () => {
      observer.current?.disconnect();
      observer.current = null;
    },
    [],
  );
  return [ref, visible];
}

/** The object URL of one attachment, owned by the calling view; empty until it is there. */
export function useAttachmentUrl(conversationId: number, attachmentId: number, enabled = true): string {
  const [url, setUrl] = useState('');
  useEffect(() => {
    if (!enabled) return undefined;
    let current = true;
    let made: string | null = null;
    attachmentObjectUrl(conversationId, attachmentId).then(
      (objectUrl) => {
        if (!current) {
          URL.revokeObjectURL(objectUrl);
          return;
        }
        made = objectUrl;
        setUrl(objectUrl);
      },
      () => undefined,
    );
    return () => {
      current = false;
      if (made) URL.revokeObjectURL(made);
      setUrl('');
    };
  }, [conversationId, attachmentId, enabled]);
  return url;
}
