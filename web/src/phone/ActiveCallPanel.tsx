export { ActiveCallPanel } from './call-ui/ActiveCallPanel';
